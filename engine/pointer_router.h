#pragma once
// Fingers and the mouse on the on-screen controls. Plain data: the SDL backend feeds it SDL's
// touch and mouse events through the InputRouter, the headless backend and tests their own.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/screen.h"
#include "engine/ui.h"

namespace engine {

class Scene;

/// One finger (or the mouse, which counts as one more finger) going down, moving or lifting, at
/// a point in screen pixels.
struct PointerEvent {
  enum class Kind : std::uint8_t { Down, Move, Up };
  Kind kind;
  std::uint64_t pointer;  ///< stays the same from a finger's down to its up
  Vec2 pixel;
};

/// Routes pointers to Buttons, each pointer on its own, so that several fingers hold several
/// controls at once. Down on a control: onPress, then onClick. Up (anywhere), sliding off the
/// control, or the control going away: onRelease. With multi-touch off, a finger that goes down
/// while another holds a control is ignored. Main thread only.
class PointerRouter {
 public:
  void handle(const Scene& scene, ScreenSize screen, const PointerEvent& event);
  /// Lifts every pointer (the application lost focus: those lifts will not be seen).
  void releaseAll();
  void setMultiTouch(bool on) { multiTouch_ = on; }
  /// How many pointers hold a control now.
  std::size_t held() const { return held_.size(); }

 private:
  void release(std::size_t index);
  std::vector<std::pair<std::uint64_t, Ref<Button>>> held_;
  bool multiTouch_ = true;
};

}  // namespace engine
