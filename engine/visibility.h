#pragma once
// Visibility: renderers raise became-visible and became-invisible against the camera's view.
#include <vector>

#include "engine/ref.h"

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
/// being visible, as switched-off objects hear nothing.
class Visibility {
 public:
  explicit Visibility(Runtime& runtime) : runtime_(runtime) {}
  /// Frame loop: compares each renderer's bounds with the view and sends the events.
  void update();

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
  struct ClassKind {
    const ClassInfo* info;
    Kind kind;
  };
  Kind kindOf(const Component& component);
  void collect(GameObject& node);

  Runtime& runtime_;
  // Whether each component class met so far draws or looks: a dynamic_cast for every component
  // of every object each frame would cost more than the rest of the pass.
  std::vector<ClassKind> kinds_;
  std::vector<Seen> visible_;  // the renderers visible after the last update
  // Scratch of update(), kept to spare the allocations.
  std::vector<Seen> nowVisible_;
  std::vector<Renderer*> renderers_;
  std::vector<Change> changes_;
  const Camera* camera_ = nullptr;
};

}  // namespace engine
