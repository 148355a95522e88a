#pragma once
// Bubbles: the voice of anything underwater, from a sinking hull to the ambience.
#include <cstdint>

#include "synth/samples.h"

namespace synth {

/// One bubble: a sine that rises in pitch as the bubble shrinks and rings out within `seconds`.
Samples bubble(double hertz, double seconds);

/// A random cloud of bubbles. Small bubbles are high and short, big ones low and long.
struct BubbleCloud {
  double fromSeconds;
  double toSeconds;
  int count;
  double lowHertz;
  double highHertz;
  float gain;
  std::uint32_t seed;
  /// Above 1 bunches the bubbles towards the start, as after a blast; 1 spreads them evenly.
  double bunching = 1.0;
};

/// Adds the bubbles of `cloud` into `samples`; those that would start past the end are dropped.
void addBubbles(Samples& samples, const BubbleCloud& cloud);

}  // namespace synth
