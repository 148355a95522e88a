// Recipes for hits and losses: the player's hull struck, a submarine struck, a submarine lost.
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "synth/bubbles.h"
#include "synth/envelope.h"
#include "synth/filter.h"
#include "synth/mix.h"
#include "synth/oscillator.h"
#include "synth/process.h"
#include "synth/recipes.h"
#include "synth/reverb.h"

namespace synth {
namespace {

// One mode of a ringing steel plate.
struct Partial {
  double hertz;
  float gain;
  double decaySeconds;
};

// A plate's modes are not harmonics of each other; that is what makes steel clang rather than
// sing. Each pair a few hertz apart beats, as a real hull panel does.
constexpr std::array<Partial, 8> kHullModes = {{
    {318.0, 1.0f, 0.45},
    {322.5, 0.7f, 0.4},
    {791.0, 0.8f, 0.38},
    {1237.0, 0.7f, 0.3},
    {1243.0, 0.5f, 0.3},
    {1893.0, 0.5f, 0.22},
    {2611.0, 0.35f, 0.16},
    {3420.0, 0.25f, 0.1},
}};

}  // namespace

Samples shipHit() {
  Samples out = silence(0.5);
  for (const Partial& mode : kHullModes) {
    Samples ring = tone(Waveform::Sine, 0.5, mode.hertz);
    applyEnvelope(ring, Adsr::strike(0.001, mode.decaySeconds));
    mixInto(out, ring, 0.0, mode.gain);
  }
  // The impact itself: a sharp tick and the thump of the plate flexing.
  Samples tick = noise(0.04, 601);
  filter(tick, Band::BandPass, 3000.0, 0.7);
  applyEnvelope(tick, Adsr::strike(0.0005, 0.03));
  Samples flex = tone(Waveform::Sine, 0.1, Sweep{200.0, 110.0, 0.05});
  applyEnvelope(flex, Adsr::strike(0.001, 0.08));
  mixInto(out, tick, 0.0, 1.2f);
  mixInto(out, flex, 0.0, 1.5f);
  apply(out, Reverb({.size = 0.3, .damping = 0.3, .wet = 0.15}));
  fadeOut(out, 0.05);
  return master(std::move(out), 1.3);
}

Samples subHit() {
  Samples out = silence(0.4);
  Samples thud = tone(Waveform::Sine, 0.4, Sweep{110.0, 55.0, 0.1});
  applyEnvelope(thud, Adsr::strike(0.003, 0.3));
  Samples knock = tone(Waveform::Triangle, 0.1, 260.0);
  applyEnvelope(knock, Adsr::strike(0.001, 0.07));
  Samples churn = noise(0.3, 701);
  filter(churn, Band::LowPass, 350.0, 1.0);
  applyEnvelope(churn, Adsr::strike(0.003, 0.2));
  mixInto(out, thud, 0.0, 1.0f);
  mixInto(out, knock, 0.0, 0.5f);
  mixInto(out, churn, 0.0, 2.0f);
  // Heard through the water: nothing bright gets through.
  filter(out, Band::LowPass, 700.0);
  return master(std::move(out), 1.5);
}

Samples sinking() {
  constexpr double kSeconds = 1.5;
  Samples out = silence(kSeconds);
  // The groan: a low saw that sags in pitch and wavers as the hull bends, through two resonant
  // bands that stand for the hull's panels.
  const Sweep sag{80.0, 46.0, 1.4};
  Samples groan = tone(Waveform::Saw, kSeconds, [&](double t) {
    return sag(t) * (1.0 + 0.05 * std::sin(2.0 * std::numbers::pi * 2.7 * t));
  });
  Samples panels = groan;
  filter(groan, Band::BandPass, 420.0, 5.0);
  filter(panels, Band::BandPass, 950.0, 7.0);
  mixInto(groan, panels, 0.0, 0.7f);
  applyEnvelope(groan, Adsr{0.18, 0.6, 0.7, 0.4}, 1.05);
  mixInto(out, groan, 0.0, 1.0f);
  addBubbles(out, {.fromSeconds = 0.0,
                   .toSeconds = 1.42,
                   .count = 50,
                   .lowHertz = 200.0,
                   .highHertz = 1100.0,
                   .gain = 0.3f,
                   .seed = 801});
  filter(out, Band::LowPass, 2500.0);
  apply(out, Reverb({.size = 0.55, .damping = 0.8, .wet = 0.25}));
  fadeOut(out, 0.1);
  return master(std::move(out), 1.2);
}

}  // namespace synth
