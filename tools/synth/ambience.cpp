// Recipe for the ambience under the waves: a 12-second loop, rendered long and folded back on
// itself so that the seam cannot be heard.
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "synth/bubbles.h"
#include "synth/envelope.h"
#include "synth/filter.h"
#include "synth/loop.h"
#include "synth/mix.h"
#include "synth/oscillator.h"
#include "synth/process.h"
#include "synth/recipes.h"
#include "synth/reverb.h"

namespace synth {
namespace {

constexpr double kLoopSeconds = 12.0;
// Rendered beyond the loop, then crossfaded into its head.
constexpr double kOverhangSeconds = 2.0;

// A far-off hull creaking under pressure: when, how low, and for how long.
struct Creak {
  double atSeconds;
  double hertz;
  double seconds;
};
constexpr std::array<Creak, 4> kCreaks = {{
    {1.3, 62.0, 1.6},
    {4.8, 48.0, 1.2},
    {7.9, 71.0, 1.9},
    {10.6, 55.0, 1.4},
}};

Samples creaking(const Creak& creak) {
  // A slow saw that stutters in pitch, as metal slips in fits and starts, rung through a narrow
  // band so that it reads as a panel rather than a buzz.
  Samples voice = tone(Waveform::Saw, creak.seconds, [&](double t) {
    const double stutter = std::sin(2.0 * std::numbers::pi * 7.0 * t);
    return creak.hertz * (1.0 + 0.25 * t / creak.seconds + 0.04 * stutter);
  });
  filter(voice, Band::BandPass, 8.0 * creak.hertz, 6.0);
  applyEnvelope(voice, Adsr{0.4, 0.6, 0.6, 0.5}, creak.seconds - 0.5);
  return voice;
}

}  // namespace

Samples underwater() {
  const double seconds = kLoopSeconds + kOverhangSeconds;
  // The rumble: deep noise whose colour drifts slowly, like a swell passing overhead.
  Samples rumble = noise(seconds, 1001);
  filter(rumble, Band::LowPass, 120.0, 0.8);
  filterSwept(
      rumble, Band::LowPass,
      [](double t) { return 170.0 + 60.0 * std::sin(2.0 * std::numbers::pi * 0.13 * t); }, 0.9);
  Samples hiss = noise(seconds, 1002);
  filterSwept(
      hiss, Band::BandPass,
      [](double t) { return 400.0 + 150.0 * std::sin(2.0 * std::numbers::pi * 0.07 * t); }, 1.5);

  Samples distant = silence(seconds);
  for (const Creak& each : kCreaks) mixInto(distant, creaking(each), each.atSeconds, 1.0f);
  addBubbles(distant, {.fromSeconds = 0.0,
                       .toSeconds = seconds,
                       .count = 40,
                       .lowHertz = 250.0,
                       .highHertz = 1200.0,
                       .gain = 0.35f,
                       .seed = 1003});
  // Distance: dull, and wrapped in the murk of the water.
  filter(distant, Band::LowPass, 1500.0);
  apply(distant, Reverb({.size = 0.9, .damping = 0.85, .wet = 0.5}));

  Samples out = silence(seconds);
  mixInto(out, rumble, 0.0, 6.0f);
  mixInto(out, hiss, 0.0, 0.08f);
  mixInto(out, distant, 0.0, 0.8f);
  crossfadeTailIntoHead(out, toSamples(kLoopSeconds));
  return master(std::move(out), 1.0);
}

}  // namespace synth
