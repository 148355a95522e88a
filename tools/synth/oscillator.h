#pragma once
// Oscillators: the raw waveforms every sound starts from.
#include <cstdint>

#include "synth/pitch.h"
#include "synth/random_stream.h"
#include "synth/samples.h"

namespace synth {

/// The shapes an oscillator can make. Noise ignores the pitch.
enum class Waveform { Sine, Square, Saw, Triangle, Noise };

/// A phase-accumulating oscillator at kSampleRate. Square and saw are band-limited (polyBLEP),
/// so high notes do not alias into harsh whistles.
class Oscillator {
 public:
  /// `noiseSeed` picks the noise stream; the periodic waveforms ignore it.
  explicit Oscillator(Waveform waveform, std::uint32_t noiseSeed = 1);

  /// Advances one sample at `hertz` and returns the new value, in [-1, 1].
  float next(double hertz);

 private:
  Waveform waveform_;
  double phase_ = 0.0;  // In cycles, [0, 1).
  RandomStream noise_;
};

/// `seconds` of one oscillator following `pitch`, at full scale and without an envelope.
Samples tone(Waveform waveform, double seconds, const Pitch& pitch);

/// `seconds` of one oscillator at a steady `hertz`.
Samples tone(Waveform waveform, double seconds, double hertz);

/// `seconds` of white noise, the same for the same `seed`.
Samples noise(double seconds, std::uint32_t seed);

}  // namespace synth
