#include "app/frame_pacer.h"

#include <thread>
#include <utility>

namespace app {

namespace {
constexpr int kDefaultHz = 60;
// Under vsync no frame starts sooner than a refresh period after the one before; this many in a
// row at under half of it mean the display does not wait.
constexpr int kQuickFramesToFallBack = 20;
}  // namespace

FramePacer::FramePacer(bool vsync, int refreshHz, Wait wait)
    : vsync_(vsync),
      period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / (refreshHz > 0 ? refreshHz : kDefaultHz)))),
      wait_(std::move(wait)) {
  if (!wait_) wait_ = [](Clock::time_point until) { std::this_thread::sleep_until(until); };
}

double FramePacer::beginFrame(double& waited) {
  const Clock::time_point arrived = Clock::now();
  if (first_) {
    first_ = false;
    last_ = arrived;
    waited = 0;
    return std::chrono::duration<double>(period_).count();
  }
  if (vsync_) {
    quickFrames_ = arrived - last_ < period_ / 2 ? quickFrames_ + 1 : 0;
    if (quickFrames_ >= kQuickFramesToFallBack) vsync_ = false;
  }
  if (!vsync_) wait_(last_ + period_);
  const Clock::time_point now = Clock::now();
  waited = std::chrono::duration<double>(now - arrived).count();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return seconds;
}

}  // namespace app
