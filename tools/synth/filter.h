#pragma once
// Filters: one-pole for gentle tone shaping, biquads for steep or resonant cuts.
#include "synth/pitch.h"
#include "synth/samples.h"

namespace synth {

/// The Q of a flat, unresonant second-order filter (Butterworth).
inline constexpr double kFlatQ = 0.7071067811865476;

/// A first-order low- or high-pass at kSampleRate: a soft 6 dB per octave slope, always stable.
class OnePole {
 public:
  /// Lets through what lies below `cutoffHertz`.
  static OnePole lowPass(double cutoffHertz);
  /// Lets through what lies above `cutoffHertz`.
  static OnePole highPass(double cutoffHertz);

  /// Filters one sample.
  float process(float input);

 private:
  OnePole(double cutoffHertz, bool highPass);
  double coefficient_;
  bool highPass_;
  double lowPassed_ = 0.0;
};

/// Which part of the spectrum a biquad lets through.
enum class Band { LowPass, HighPass, BandPass };

/// A second-order filter at kSampleRate (the audio-EQ cookbook's formulas). A higher `q` rings at
/// the cutoff; band-pass peaks at unity gain.
class Biquad {
 public:
  Biquad(Band band, double cutoffHertz, double q = kFlatQ);

  /// Moves the cutoff and Q without clearing the state, for sweeps.
  void retune(double cutoffHertz, double q);

  /// Filters one sample.
  float process(float input);

 private:
  Band band_;
  double b0_ = 0.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
  double state1_ = 0.0, state2_ = 0.0;  // Transposed direct form II.
};

/// Runs `samples` through one biquad at a fixed cutoff.
void filter(Samples& samples, Band band, double cutoffHertz, double q = kFlatQ);

/// Runs `samples` through one biquad whose cutoff follows `cutoff` (seconds since the start).
void filterSwept(Samples& samples, Band band, const Pitch& cutoff, double q = kFlatQ);

}  // namespace synth
