#pragma once
// 2D physics on Box2D: bodies and colliders of the scene, stepped in fixed steps of game time.
#include <memory>

namespace engine {

class Runtime;

/// The physics world of the running scene. Owned by the runtime.
class Physics {
 public:
  explicit Physics(Runtime& runtime);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// Frame loop: one fixed step of `seconds` of game time, with its contact callbacks.
  void step(float seconds);
  /// Forgets every body (scene change).
  void clear();

 private:
  Runtime& runtime_;
};

}  // namespace engine
