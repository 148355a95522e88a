#pragma once
// The pace of a window's frames.
#include <chrono>
#include <functional>

namespace app {

/// Paces a window's frames to the display: by its vertical sync when presenting waits for it,
/// else by sleeping to its refresh period. A display that claims vsync but lets presents
/// through at once (a virtual display, a driver that ignores it) is noticed after a few frames
/// and paced by the timer from then on.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  /// Waits until the time given, or less when something needs the frame sooner (a quit request).
  using Wait = std::function<void(Clock::time_point until)>;
  /// `vsync`: the renderer's presents wait for the display; `refreshHz`: its rate (0 or less when
  /// unknown: 60); `wait`: how the timer waits (empty: asleep until then).
  FramePacer(bool vsync, int refreshHz, Wait wait = {});

  /// Before a frame: waits until it is due. Returns the real seconds since the previous frame
  /// began (one refresh period for the first, which goes at once), and the seconds spent
  /// waiting here in `waited`.
  double beginFrame(double& waited);
  /// Whether frames are (still) paced by the display's vsync.
  bool byVsync() const { return vsync_; }

 private:
  bool vsync_;
  Clock::duration period_;
  Wait wait_;
  Clock::time_point last_{};
  bool first_ = true;
  int quickFrames_ = 0;  // consecutive frames that came far sooner than vsync allows
};

}  // namespace app
