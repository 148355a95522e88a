#pragma once
// Envelopes: how loud a note is over its life.
#include "synth/samples.h"

namespace synth {

/// Attack, decay, sustain, release. Times in seconds; `sustain` is a level in [0, 1].
/// The attack rises in a straight line; decay and release fall exponentially, as struck and
/// plucked things do, reaching -60 dB of their span at the stated times.
struct Adsr {
  double attack;
  double decay;
  double sustain;
  double release;

  /// A percussive shape: a rise over `attack` seconds, then a fall to silence over `decay`.
  static constexpr Adsr strike(double attack, double decay) { return {attack, decay, 0.0, 0.0}; }

  /// The gain at `t` seconds for a note held down for `gateSeconds`.
  double level(double t, double gateSeconds) const;
};

/// Shapes `samples` by `envelope` for a note held `gateSeconds`, then released.
void applyEnvelope(Samples& samples, const Adsr& envelope, double gateSeconds);

/// Shapes `samples` by `envelope` for a note held for the whole buffer.
void applyEnvelope(Samples& samples, const Adsr& envelope);

}  // namespace synth
