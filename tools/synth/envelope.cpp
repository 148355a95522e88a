/*
 * Computes a note's gain from its time alone, keeping no state between samples, and multiplies it
 * into a buffer.
 */
#include "synth/envelope.h"

#include <cmath>
#include <limits>

namespace synth {
namespace {

// ln(1000): an exponential fall by this many time constants is a fall of 60 dB.
constexpr double kSixtyDecibels = 6.907755278982137;

double heldLevel(const Adsr& envelope, double t) {
  if (t < envelope.attack) return t / envelope.attack;
  if (envelope.decay <= 0.0) return envelope.sustain;
  // The fall starts at the end of the attack: with sustain 0.6 and decay 0.25, the level 0.25 s
  // later is 0.6 + 0.4 * 0.001 = 0.6004.
  const double falling = std::exp(-kSixtyDecibels * (t - envelope.attack) / envelope.decay);
  return envelope.sustain + (1.0 - envelope.sustain) * falling;
}

}  // namespace

double Adsr::level(double t, double gateSeconds) const {
  if (t < gateSeconds) return heldLevel(*this, t);
  if (release <= 0.0) return 0.0;
  // The release falls from the level reached at the gate, not from sustain, so a note let go
  // during its attack does not jump.
  return heldLevel(*this, gateSeconds) * std::exp(-kSixtyDecibels * (t - gateSeconds) / release);
}

void applyEnvelope(Samples& samples, const Adsr& envelope, double gateSeconds) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] *= static_cast<float>(envelope.level(toSeconds(i), gateSeconds));
  }
}

void applyEnvelope(Samples& samples, const Adsr& envelope) {
  // An infinite gate is later than any sample, so the release is never entered.
  applyEnvelope(samples, envelope, std::numeric_limits<double>::infinity());
}

}  // namespace synth
