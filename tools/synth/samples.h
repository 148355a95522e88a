#pragma once
// Sample buffers: what every part of the synth kit reads and writes.
#include <cmath>
#include <cstddef>
#include <vector>

namespace synth {

/// Every sound the game ships is mono at this rate, in samples per second.
inline constexpr int kSampleRate = 22050;

/// Mono audio, one float per sample, full scale at -1 and +1.
using Samples = std::vector<float>;

/// How many samples last `seconds` (rounded to the nearest sample; `seconds` >= 0).
inline std::size_t toSamples(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

/// The time in seconds at which sample `index` plays.
inline double toSeconds(std::size_t index) {
  return static_cast<double>(index) / kSampleRate;
}

/// A silent buffer lasting `seconds`.
inline Samples silence(double seconds) {
  return Samples(toSamples(seconds), 0.0f);
}

}  // namespace synth
