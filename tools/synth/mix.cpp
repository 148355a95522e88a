/*
 * Adds sounds together and sets their level, changing the buffer it is given except in master(),
 * which works on its own copy and returns it. A sum of layers may go beyond full scale until
 * master() brings it back.
 */
#include "synth/mix.h"

#include <algorithm>
#include <cmath>

namespace synth {

void mixInto(Samples& destination, const Samples& source, double atSeconds, float gain) {
  const std::size_t start = toSamples(atSeconds);
  // Also keeps the subtraction below from wrapping round, as sizes are unsigned.
  if (start >= destination.size()) return;
  const std::size_t count = std::min(source.size(), destination.size() - start);
  for (std::size_t i = 0; i < count; ++i) destination[start + i] += gain * source[i];
}

void softClip(Samples& samples, double drive) {
  // Dividing by tanh(drive) keeps a full-scale input at full scale, so drive changes the shape
  // of the curve and not the level.
  const double scale = 1.0 / std::tanh(drive);
  // With drive 1.3 an input of 0.5 becomes about 0.66 while 1.0 stays 1.0: quiet parts gain on the
  // peaks.
  for (float& sample : samples) sample = static_cast<float>(scale * std::tanh(drive * sample));
}

void normalise(Samples& samples, double peakDecibels) {
  float peak = 0.0f;
  for (const float sample : samples) peak = std::max(peak, std::abs(sample));
  // An empty or silent buffer has no peak to divide by.
  if (peak == 0.0f) return;
  const float gain = static_cast<float>(std::pow(10.0, peakDecibels / 20.0) / peak);
  for (float& sample : samples) sample *= gain;
}

void fadeOut(Samples& samples, double seconds) {
  const std::size_t length = std::min(samples.size(), toSamples(seconds));
  const std::size_t start = samples.size() - length;
  for (std::size_t i = 0; i < length; ++i) {
    // The last factor is exactly zero: a fade of four samples runs 0.75, 0.5, 0.25, 0.
    samples[start + i] *= static_cast<float>(length - 1 - i) / static_cast<float>(length);
  }
}

Samples master(Samples mix, double drive) {
  // The curve depends on the level going in, so the peak is set first; drive then means the same
  // however many layers were summed.
  normalise(mix, 0.0);
  softClip(mix, drive);
  normalise(mix, kMasterPeakDecibels);
  return mix;
}

}  // namespace synth
