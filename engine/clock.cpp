/*
 * Steps the clock in two halves: beginFrame computes the pending times, and advance then adds them
 * to the running totals.
 */
#include "engine/clock.h"

#include <algorithm>

namespace engine {

double GameClock::beginFrame(double realSeconds) {
  // With the default limit a stall of 2 s counts as 1/3 s, and a negative time as 0.
  pendingUnscaled_ = std::clamp(realSeconds, 0.0, maxFrameSeconds);
  pendingDelta_ = pendingUnscaled_ * timeScale_;
  ++frame_;
  return pendingDelta_;
}

void GameClock::advance() {
  delta_ = pendingDelta_;
  time_ += delta_;
  unscaledDelta_ = pendingUnscaled_;
  unscaledTime_ += pendingUnscaled_;
}

}  // namespace engine
