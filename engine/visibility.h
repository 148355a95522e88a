#pragma once
// Visibility: renderers raise became-visible and became-invisible against the camera's view.
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/ref.h"
#include "engine/screen.h"

namespace engine {

class Camera;
class ClassInfo;
class Component;
class GameObject;
class Renderer;
class Runtime;

/// Tracks which renderers the camera sees. Owned by the runtime; main thread only.
///
/// The camera is the first live Camera of the scene in hierarchy order; with none, nothing is
/// visible. A live renderer is visible while its worldBounds() overlap the camera's view for the
/// platform's screen size, so a window and the headless runner agree. Every change sets
/// Renderer::isVisible and raises onBecameVisible() or onBecameInvisible() on every component of
/// the renderer's object. A visible renderer that is disabled or removed becomes invisible and
/// its object, while active, is told; one whose object is switched off or removed just stops
/// being visible, as switched-off objects hear nothing. While the time scale is 0 the screen size
/// is the one of the last frame with time running: nothing moves then, and a screen turned or
/// resized meanwhile (a phone held upright behind a paused game) must not take anything out of
/// play.
class Visibility {
 public:
  explicit Visibility(Runtime& runtime) : runtime_(runtime) {}
  /// Frame loop: compares each renderer's bounds with the view and sends the events.
  void update();
  /// Called by the scene whenever an object or a component starts or stops being live, or an
  /// object moves in the hierarchy: the next update looks for the renderers and the camera anew.
  void hierarchyChanged() { stale_ = true; }

 private:
  struct Seen {
    ComponentRef renderer;
    ObjectRef object;
  };
  struct Change {
    ObjectRef object;
    bool visible;
  };
  enum class Kind { Other, Renderer, Camera };
  Kind kindOf(const Component& component);
  void collect(GameObject& node);

  Runtime& runtime_;
  // Whether each component class met so far draws or looks: a dynamic_cast for every component
  // of every object would cost more than the rest of the pass.
  std::unordered_map<const ClassInfo*, Kind> kinds_;
  // The live renderers in hierarchy order and the camera, as of the last change to the
  // hierarchy: most frames change nothing, and walking every object would be most of the pass.
  std::vector<Renderer*> renderers_;
  const Camera* camera_ = nullptr;
  std::optional<ScreenSize> screen_;  // the screen the view is taken for
  bool stale_ = true;
  std::vector<Seen> visible_;  // the renderers visible after the last update
  // Scratch of update(), kept to spare the allocations.
  std::vector<Seen> nowVisible_;
  std::vector<Change> changes_;
};

}  // namespace engine
