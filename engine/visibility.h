#pragma once
// Visibility: renderers raise became-visible and became-invisible against the camera's view.

namespace engine {

class Runtime;

/// Tracks which renderers the camera sees. Owned by the runtime.
class Visibility {
 public:
  explicit Visibility(Runtime& runtime) : runtime_(runtime) {}
  /// Frame loop: compares each renderer's bounds with the view and sends the events.
  void update();

 private:
  Runtime& runtime_;
};

}  // namespace engine
