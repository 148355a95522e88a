#include "synth/loop.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace synth {

void mixIntoLooped(Samples& loop, const Samples& source, double atSeconds, float gain) {
  if (loop.empty()) return;
  const std::size_t start = toSamples(atSeconds);
  for (std::size_t i = 0; i < source.size(); ++i) {
    loop[(start + i) % loop.size()] += gain * source[i];
  }
}

void crossfadeTailIntoHead(Samples& samples, std::size_t loopSamples) {
  assert(loopSamples <= samples.size() && "the loop is longer than what was rendered");
  const std::size_t fade = samples.size() - loopSamples;
  assert(fade <= loopSamples && "the tail to fold in is longer than the loop");
  for (std::size_t i = 0; i < fade; ++i) {
    // Equal power rather than equal gain: the two ends are unrelated noise and tones, whose
    // powers add, so a linear fade would dip in loudness halfway.
    const double angle =
        0.5 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(fade);
    samples[i] = static_cast<float>(std::sin(angle) * samples[i] +
                                    std::cos(angle) * samples[loopSamples + i]);
  }
  samples.resize(loopSamples);
}

}  // namespace synth
