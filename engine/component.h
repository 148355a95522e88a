#pragma once
// Components: the behaviour attached to scene objects, and the callbacks the engine makes on them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace engine {

class ClassInfo;
class Collider2D;
class GameClock;
class GameObject;
class Preferences;
class Random;
class Runtime;

/// What a collision contact reports: the other party's object (the one that carries its rigid
/// body, or the collider's own object when it has none) and the other collider.
struct Collision2D {
  ObjectRef other;
  ComponentRef otherCollider;
};

/// Base of every component. Lifecycle, in order: awake (once, when its object is first active),
/// onEnable (each time it becomes enabled on an active object), start (once, before its first
/// update), update (every frame while enabled and active), onDisable, onDestroy (at removal,
/// at the end of the frame). Owned by its object; main thread only.
/// A rule between fields that scene data breaks: the fields it concerns ("SubmarineTs"; the
/// loader puts the class name in front), and what is wrong.
struct DataProblem {
  std::string fields;
  std::string message;
};

/// "`field`[i] is empty" for the first empty entry of `refs`, if there is one.
std::optional<DataProblem> emptyEntryIn(std::string_view field, const std::vector<ObjectRef>& refs);

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  /// Once its scene or template is loaded and every field filled: the rules between fields that
  /// the code relies on (a spawn area for each template, an entry for each index a draw can
  /// reach). A problem stops the load, named with the object and the fields.
  virtual std::optional<DataProblem> checkData() const { return std::nullopt; }

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  /// A collision contact of a collider on this object began.
  virtual void onCollisionEnter(const Collision2D&) {}
  /// A trigger contact of a collider on this object began; `other` is the other collider.
  virtual void onTriggerEnter(Collider2D& /*other*/) {}
  /// The other collider left a trigger area of this object.
  virtual void onTriggerExit(Collider2D& /*other*/) {}
  /// A renderer on this object came into the camera's view.
  virtual void onBecameVisible() {}
  /// A renderer on this object left the camera's view.
  virtual void onBecameInvisible() {}
  /// The application went to the background or lost focus (true), or came back (false).
  virtual void onApplicationPause(bool /*paused*/) {}

  GameObject& object() const { return *object_; }
  Runtime& runtime() const;
  const ClassInfo& classInfo() const { return *classInfo_; }
  std::string_view typeName() const;
  std::uint32_t serial() const { return serial_; }

  /// The component's own flag; the component runs only while it is set and its object is active.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  /// True while enabled on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }
  /// True once start has run (input and controls leave a component alone until then).
  bool started() const { return started_; }

  // --- Conveniences for game code -------------------------------------------------------------
  const GameClock& clock() const;
  GameClock& mutableClock() const;
  Random& random() const;
  Preferences& prefs() const;

  /// Starts `routine` on this component: it runs at once up to its first wait, and ends when this
  /// component's object is deactivated or removed.
  void startRoutine(Routine routine);
  /// Calls the operation `name` of this component `delaySeconds` of game time from now.
  void invoke(std::string_view name, float delaySeconds);
  /// Calls `name` after `firstDelaySeconds`, then every `periodSeconds`.
  void invokeRepeating(std::string_view name, float firstDelaySeconds, float periodSeconds);
  /// Cancels every pending deferred call of `name` on this component.
  void cancelInvoke(std::string_view name);
  /// True while a deferred call of `name` on this component is pending.
  bool isInvoking(std::string_view name) const;

  /// Spawns a copy of the template `original` at a world position and rotation (degrees), at the
  /// top level of the scene. Returns the copy's root, active and awoken, not yet started.
  GameObject* spawn(ObjectRef original, Vec3 position, Vec3 eulerDegrees = {});
  /// Removes `target` at the end of this frame, or `delaySeconds` of game time (or of real
  /// time, `base`) later.
  void destroy(ObjectRef target, float delaySeconds = 0, TimeBase base = TimeBase::Game);
  /// Removes the component `target` at the end of this frame or after a delay.
  void destroyComponent(ComponentRef target, float delaySeconds = 0);
  /// The first active object with `tag`, or nullptr.
  GameObject* findWithTag(std::string_view tag) const;

 private:
  friend class Scene;
  friend class GameObject;
  friend class RoutineScheduler;

  GameObject* object_ = nullptr;
  const ClassInfo* classInfo_ = nullptr;
  std::uint32_t serial_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool started_ = false;
  bool removalPending_ = false;
  bool inUpdateList_ = false;  // listed for update calls (once, from its first time live)
  RoutineList routines_;
};

}  // namespace engine
