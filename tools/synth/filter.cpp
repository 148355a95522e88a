/*
 * Filters sound one sample at a time, with coefficients derived from the cutoff and a memory of
 * what has already passed. Because of that memory, samples must arrive in order and each signal
 * needs a filter of its own. The whole-buffer functions start a fresh Biquad per call, so nothing
 * carries over from one sound to the next.
 */
#include "synth/filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "synth/process.h"

namespace synth {
namespace {

// Cutoffs near Nyquist make the cookbook formulas unstable; nothing we make needs them.
double safeCutoff(double hertz) {
  return std::clamp(hertz, 10.0, 0.45 * kSampleRate);
}

}  // namespace

OnePole OnePole::lowPass(double cutoffHertz) {
  return OnePole(cutoffHertz, false);
}
OnePole OnePole::highPass(double cutoffHertz) {
  return OnePole(cutoffHertz, true);
}

OnePole::OnePole(double cutoffHertz, bool highPass)
    : coefficient_(1.0 - std::exp(-2.0 * std::numbers::pi * safeCutoff(cutoffHertz) / kSampleRate)),
      highPass_(highPass) {}

float OnePole::process(float input) {
  // Moves the memory a fixed share of the way to the input. The high-pass output is what the
  // low-pass leaves behind, so the two add up to the input.
  lowPassed_ += coefficient_ * (input - lowPassed_);
  return static_cast<float>(highPass_ ? input - lowPassed_ : lowPassed_);
}

Biquad::Biquad(Band band, double cutoffHertz, double q) : band_(band) {
  retune(cutoffHertz, q);
}

void Biquad::retune(double cutoffHertz, double q) {
  const double omega = 2.0 * std::numbers::pi * safeCutoff(cutoffHertz) / kSampleRate;
  const double cosine = std::cos(omega);
  const double alpha = std::sin(omega) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  // Only the b coefficients, which weigh the inputs, depend on the band; the a coefficients, which
  // feed back the output, are the same for all three.
  switch (band_) {
    case Band::LowPass:
      b0_ = (1.0 - cosine) / 2.0;
      b1_ = 1.0 - cosine;
      b2_ = b0_;
      break;
    case Band::HighPass:
      b0_ = (1.0 + cosine) / 2.0;
      b1_ = -(1.0 + cosine);
      b2_ = b0_;
      break;
    case Band::BandPass:
      b0_ = alpha;
      b1_ = 0.0;
      b2_ = -alpha;
      break;
  }
  // Scaling by a0 here, once per retune, spares process() a division per sample.
  b0_ /= a0;
  b1_ /= a0;
  b2_ /= a0;
  a1_ = -2.0 * cosine / a0;
  a2_ = (1.0 - alpha) / a0;
}

float Biquad::process(float input) {
  const double x = input;
  const double y = b0_ * x + state1_;
  // state1_ needs state2_ as the previous sample left it, so it must be updated first.
  state1_ = b1_ * x - a1_ * y + state2_;
  state2_ = b2_ * x - a2_ * y;
  return static_cast<float>(y);
}

void filter(Samples& samples, Band band, double cutoffHertz, double q) {
  apply(samples, Biquad(band, cutoffHertz, q));
}

void filterSwept(Samples& samples, Band band, const Pitch& cutoff, double q) {
  // Retuning every sample costs a cosine each; every 16 samples (0.7 ms) is still smooth.
  constexpr std::size_t kRetuneEvery = 16;
  Biquad biquad(band, cutoff(0.0), q);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The cutoff moves in steps of 16 samples, but the state carries on through each retune, so
    // the output does not restart.
    if (i % kRetuneEvery == 0) biquad.retune(cutoff(toSeconds(i)), q);
    samples[i] = biquad.process(samples[i]);
  }
}

}  // namespace synth
