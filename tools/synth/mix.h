#pragma once
// Mixing: layering parts into one buffer and bringing the result to a shipping level.
#include "synth/samples.h"

namespace synth {

/// The peak level every finished sound is brought to, in dB below full scale: just under, so
/// that the 16-bit rounding can never clip.
inline constexpr double kMasterPeakDecibels = -1.0;

/// Adds `source` times `gain` into `destination`, starting `atSeconds` in; what would run past
/// the end is dropped.
void mixInto(Samples& destination, const Samples& source, double atSeconds, float gain = 1.0f);

/// Bends loud peaks smoothly back under full scale (tanh of `drive` times the sample).
/// A drive near 0 leaves the sound as it was; 2 or more squashes it hard, for punch.
void softClip(Samples& samples, double drive);

/// Scales `samples` so that the largest magnitude sits at `peakDecibels` (0 is full scale).
/// Silence stays silent.
void normalise(Samples& samples, double peakDecibels);

/// Ramps the last `seconds` of `samples` down to silence, so that a cut-off tail ends quietly.
void fadeOut(Samples& samples, double seconds);

/// The last step of every recipe: brings the peak to full scale, soft-clips it with `drive`, then
/// normalises to kMasterPeakDecibels. Every step works sample by sample, so loops stay seamless.
Samples master(Samples mix, double drive);

}  // namespace synth
