#pragma once
// The scene: every live object and every loaded template, their lifecycle and their removal.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/clock.h"
#include "engine/math.h"
#include "engine/node_list.h"
#include "engine/ref.h"

namespace engine {

class CloneMap;
class Component;
class ClassInfo;
class GameObject;
class Runtime;

/// Owns the objects of the running scene and the template trees loaded with it. Objects live in
/// generation-counted slots, so a handle to a removed object reads as empty. Removals wait for
/// the end of the frame. Main thread only.
class Scene {
 public:
  explicit Scene(Runtime& runtime);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& runtime() const { return runtime_; }

  /// A new empty object at the top level (or inside a template when `asTemplate`).
  GameObject& createObject(std::string name, bool asTemplate = false);
  /// The object behind a handle, or nullptr.
  GameObject* resolve(std::uint32_t index, std::uint32_t generation) const;

  /// The top-level objects, in order (templates excluded).
  const std::vector<GameObject*>& roots() const { return roots_.objects(); }
  /// First active object with `tag`, in hierarchy order; nullptr when none.
  GameObject* findWithTag(std::string_view tag) const;
  /// Every active object with `tag`, in hierarchy order.
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  /// First object (active or not) with `name`, in hierarchy order.
  GameObject* findByName(std::string_view name) const;
  /// The object at "A/B/C" from the top level, or nullptr.
  GameObject* findByPath(std::string_view path) const;

  /// Registers a loaded template tree under `name` ("@name" in scene data).
  void addTemplate(std::string name, GameObject& root);
  GameObject* findTemplate(std::string_view name) const;
  /// The name a template root is known by, or empty for a non-template.
  std::string templateName(const GameObject& root) const;

  /// Copies the tree of `original` (a template or a live object): references inside the tree
  /// point to the copies, references outside stay. The copy is placed at the world position and
  /// rotation given, under `parent` (nullptr: top level), then activated: awake and onEnable run
  /// before this returns, start runs in the next start phase.
  GameObject& instantiate(const GameObject& original, Vec3 worldPosition, Vec3 worldEuler,
                          GameObject* parent = nullptr);

  /// Loader and copier: a tree built detached (createObject with asTemplate) joins the scene under
  /// `parent` (nullptr: top level), still switched off; activateBuilt then switches it on.
  void attachBuilt(GameObject& root, GameObject* parent);
  void activateBuilt(GameObject& root);

  /// Removes `object` and its subtree at the end of the frame, or `delaySeconds` of game time
  /// (or of real time) later. Until then it is still found, seen by contacts and updated.
  void destroy(ObjectRef object, float delaySeconds = 0, TimeBase base = TimeBase::Game);
  void destroyComponent(ComponentRef component, float delaySeconds = 0);

  /// Frame loop: runs start for every component that is due to start (also those created by
  /// other starts in the same pass), then update for every started, live component.
  void startAndUpdate();
  /// Frame loop, end of frame: applies the removals that are due.
  void flushRemovals();
  /// Removes every object and template at once (scene change, shutdown).
  void clear();

  std::size_t objectCount() const { return liveObjects_; }

  // --- Used by GameObject and Component -------------------------------------------------------
  std::uint32_t nextSerial() { return ++serialCounter_; }
  void componentBecameLive(Component& component);
  void linkRoot(GameObject& object);
  void unlinkRoot(GameObject& object);
  void moveRootToFront(GameObject& object) { roots_.moveToFront(object); }

 private:
  struct Slot {
    std::unique_ptr<GameObject> object;
    std::uint32_t generation = 1;
  };
  struct DelayedRemoval {
    ObjectRef object;
    ComponentRef component;
    double dueTime;
    TimeBase base = TimeBase::Game;
  };

  void removeNow(GameObject& object);
  void removeComponentNow(Component& component);
  GameObject& cloneTree(const GameObject& original, CloneMap& map);
  void forEachInHierarchy(const std::vector<GameObject*>& level,
                          const std::function<bool(GameObject&)>& visit) const;

  Runtime& runtime_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  NodeList roots_;
  std::vector<std::pair<std::string, GameObject*>> templates_;
  std::vector<Component*> startQueue_;
  std::vector<Component*> updatables_;
  std::vector<ObjectRef> pendingRemovals_;
  std::vector<ComponentRef> pendingComponentRemovals_;
  std::vector<DelayedRemoval> delayedRemovals_;
  std::vector<GameObject*> doomed_;   // removed this frame, freed after the lists drop them
  std::vector<GameObject*> touched_;  // lost a component this frame
  std::uint32_t serialCounter_ = 0;
  std::size_t liveObjects_ = 0;
  // The map of the copy instantiate makes, kept from one to the next: a crowd's contacts spawn
  // hundreds of copies in one step. Done with before the copy's components awake (and spawn).
  std::unique_ptr<CloneMap> cloneMap_;
};

}  // namespace engine
