#include "synth/oscillator.h"

#include <cmath>
#include <numbers>

namespace synth {
namespace {

// Smooths the jump of a discontinuous waveform over one sample either side of it (polyBLEP).
// `phase` and `step` are in cycles.
double polyBlep(double phase, double step) {
  if (phase < step) {
    const double x = phase / step;
    return x + x - x * x - 1.0;
  }
  if (phase > 1.0 - step) {
    const double x = (phase - 1.0) / step;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

Oscillator::Oscillator(Waveform waveform, std::uint32_t noiseSeed)
    : waveform_(waveform), noise_(noiseSeed) {}

float Oscillator::next(double hertz) {
  const double step = hertz / kSampleRate;
  double value = 0.0;
  switch (waveform_) {
    case Waveform::Sine:
      value = std::sin(2.0 * std::numbers::pi * phase_);
      break;
    case Waveform::Square: {
      const double half = std::fmod(phase_ + 0.5, 1.0);
      value = (phase_ < 0.5 ? 1.0 : -1.0) + polyBlep(phase_, step) - polyBlep(half, step);
      break;
    }
    case Waveform::Saw:
      value = 2.0 * phase_ - 1.0 - polyBlep(phase_, step);
      break;
    case Waveform::Triangle:
      // Shifted a quarter cycle so that it starts at zero and rises, like the sine.
      value = 1.0 - 4.0 * std::abs(std::fmod(phase_ + 0.25, 1.0) - 0.5);
      break;
    case Waveform::Noise:
      value = noise_.bipolar();
      break;
  }
  phase_ += step;
  phase_ -= std::floor(phase_);
  return static_cast<float>(value);
}

Samples tone(Waveform waveform, double seconds, const Pitch& pitch) {
  Samples out(toSamples(seconds));
  Oscillator oscillator(waveform);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = oscillator.next(pitch(toSeconds(i)));
  return out;
}

Samples tone(Waveform waveform, double seconds, double hertz) {
  Samples out(toSamples(seconds));
  Oscillator oscillator(waveform);
  for (float& sample : out) sample = oscillator.next(hertz);
  return out;
}

Samples noise(double seconds, std::uint32_t seed) {
  Samples out(toSamples(seconds));
  Oscillator oscillator(Waveform::Noise, seed);
  for (float& sample : out) sample = oscillator.next(0.0);
  return out;
}

}  // namespace synth
