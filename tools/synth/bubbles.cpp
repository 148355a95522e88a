#include "synth/bubbles.h"

#include <cmath>

#include "synth/envelope.h"
#include "synth/mix.h"
#include "synth/oscillator.h"
#include "synth/pitch.h"
#include "synth/random_stream.h"

namespace synth {

Samples bubble(double hertz, double seconds) {
  // A shrinking bubble's resonance climbs by about half again before it rings out.
  Samples voice = tone(Waveform::Sine, seconds, Sweep{hertz, 1.6 * hertz, seconds});
  applyEnvelope(voice, Adsr::strike(0.002, seconds));
  return voice;
}

void addBubbles(Samples& samples, const BubbleCloud& cloud) {
  RandomStream random(cloud.seed);
  for (int i = 0; i < cloud.count; ++i) {
    const double spread = std::pow(random.uniform(0.0, 1.0), cloud.bunching);
    const double at = cloud.fromSeconds + spread * (cloud.toSeconds - cloud.fromSeconds);
    // Drawn on a log scale, so that low and high bubbles are as common as each other.
    const double hertz =
        cloud.lowHertz * std::pow(cloud.highHertz / cloud.lowHertz, random.uniform(0.0, 1.0));
    const double seconds = 12.0 / hertz + 0.01;
    const auto gain = static_cast<float>(cloud.gain * random.uniform(0.4, 1.0));
    mixInto(samples, bubble(hertz, seconds), at, gain);
  }
}

}  // namespace synth
