// Recipes for the weapons: what the player drops and what the submarines fire.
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

Samples fire() {
  Samples out = silence(0.4);
  // The clunk: the steel drum knocking the rack rail as it tips over.
  Samples thump = tone(Waveform::Sine, 0.12, Sweep{190.0, 70.0, 0.05});
  applyEnvelope(thump, Adsr::strike(0.001, 0.1));
  Samples knock = tone(Waveform::Square, 0.05, 380.0);
  filter(knock, Band::BandPass, 1200.0, 2.5);
  applyEnvelope(knock, Adsr::strike(0.0005, 0.04));
  // The splash: a hiss that swells and darkens as the charge goes under.
  Samples splash = noise(0.3, 101);
  filterSwept(splash, Band::BandPass, Sweep{3000.0, 800.0, 0.25}, 0.7);
  apply(splash, OnePole::highPass(300.0));
  applyEnvelope(splash, Adsr{0.025, 0.27, 0.0, 0.0});
  mixInto(out, thump, 0.0, 0.9f);
  mixInto(out, knock, 0.0, 0.6f);
  mixInto(out, splash, 0.1, 0.8f);
  addBubbles(out, {.fromSeconds = 0.16,
                   .toSeconds = 0.32,
                   .count = 6,
                   .lowHertz = 500.0,
                   .highHertz = 1400.0,
                   .gain = 0.25f,
                   .seed = 102});
  return master(std::move(out), 0.8);
}

Samples explosion() {
  Samples out = silence(1.2);
  // The boom: a sine that drops fast, for the punch in the chest.
  Samples boom = tone(Waveform::Sine, 1.2, Sweep{120.0, 38.0, 0.35});
  applyEnvelope(boom, Adsr::strike(0.002, 0.9));
  // The blast: noise whose low-pass closes as the fireball rolls away.
  Samples blast = noise(1.2, 201);
  filterSwept(blast, Band::LowPass, Sweep{5000.0, 180.0, 1.0}, 0.9);
  applyEnvelope(blast, Adsr::strike(0.004, 1.15));
  // The crack of the detonation itself, over in a moment.
  Samples crack = noise(0.1, 202);
  filter(crack, Band::HighPass, 1500.0);
  applyEnvelope(crack, Adsr::strike(0.0005, 0.08));
  mixInto(out, boom, 0.0, 1.0f);
  mixInto(out, blast, 0.0, 1.1f);
  mixInto(out, crack, 0.0, 0.5f);
  return master(std::move(out), 2.0);
}

Samples underwaterExplosion() {
  Samples out = silence(1.5);
  Samples boom = tone(Waveform::Sine, 1.5, Sweep{85.0, 28.0, 0.5});
  applyEnvelope(boom, Adsr::strike(0.008, 1.1));
  // The pressure wave: low noise only, since water swallows the highs.
  Samples pressure = noise(1.5, 301);
  filter(pressure, Band::LowPass, 260.0, 0.9);
  filter(pressure, Band::LowPass, 260.0, 0.9);
  applyEnvelope(pressure, Adsr::strike(0.01, 1.2));
  mixInto(out, boom, 0.0, 1.0f);
  mixInto(out, pressure, 0.0, 2.5f);
  addBubbles(out, {.fromSeconds = 0.12,
                   .toSeconds = 1.4,
                   .count = 60,
                   .lowHertz = 140.0,
                   .highHertz = 700.0,
                   .gain = 0.12f,
                   .seed = 302,
                   .bunching = 1.8});
  // Everything heard through the water and the hull: muffled.
  filter(out, Band::LowPass, 650.0);
  apply(out, Reverb({.size = 0.5, .damping = 0.9, .wet = 0.25}));
  fadeOut(out, 0.1);
  return master(std::move(out), 1.5);
}

Samples nuke() {
  Samples out = silence(3.0);
  // The crack: a white flash of noise with a shriek that falls away.
  Samples crack = noise(0.15, 401);
  filter(crack, Band::HighPass, 2500.0);
  applyEnvelope(crack, Adsr::strike(0.0005, 0.12));
  Samples shriek = tone(Waveform::Saw, 0.15, Sweep{4000.0, 500.0, 0.12});
  applyEnvelope(shriek, Adsr::strike(0.001, 0.13));
  // The rumble: deep noise that swells in a moment and takes the whole three seconds to die.
  Samples rumble = noise(3.0, 402);
  filter(rumble, Band::LowPass, 110.0, 0.9);
  filter(rumble, Band::LowPass, 110.0, 0.9);
  applyEnvelope(rumble, Adsr{0.2, 2.8, 0.0, 0.0});
  Samples sub = tone(Waveform::Sine, 3.0, Sweep{62.0, 22.0, 1.6});
  applyEnvelope(sub, Adsr::strike(0.03, 2.6));
  // The roar of the fireball, darkening as it climbs away.
  Samples roar = noise(3.0, 403);
  filterSwept(roar, Band::LowPass, Sweep{2200.0, 160.0, 2.4}, 0.8);
  applyEnvelope(roar, Adsr::strike(0.02, 2.7));
  mixInto(out, rumble, 0.0, 6.0f);
  mixInto(out, sub, 0.0, 0.9f);
  mixInto(out, roar, 0.0, 0.8f);
  mixInto(out, crack, 0.0, 0.7f);
  mixInto(out, shriek, 0.0, 0.25f);
  apply(out, Reverb({.size = 0.85, .damping = 0.6, .wet = 0.3}));
  fadeOut(out, 0.3);
  return master(std::move(out), 2.5);
}

Samples torpedo() {
  Samples out = silence(0.6);
  // The thump of compressed air pushing the torpedo out of its tube.
  Samples thump = tone(Waveform::Sine, 0.15, Sweep{120.0, 55.0, 0.08});
  applyEnvelope(thump, Adsr::strike(0.002, 0.13));
  // The whoosh: a band of noise sweeping up as the propeller spins up.
  Samples whoosh = noise(0.6, 501);
  filterSwept(whoosh, Band::BandPass, Sweep{300.0, 3200.0, 0.35}, 2.5);
  applyEnvelope(whoosh, Adsr{0.22, 0.38, 0.0, 0.0});
  mixInto(out, thump, 0.0, 0.8f);
  mixInto(out, whoosh, 0.02, 2.0f);
  addBubbles(out, {.fromSeconds = 0.05,
                   .toSeconds = 0.45,
                   .count = 14,
                   .lowHertz = 400.0,
                   .highHertz = 1500.0,
                   .gain = 0.12f,
                   .seed = 502});
  fadeOut(out, 0.05);
  return master(std::move(out), 1.2);
}

}  // namespace synth
