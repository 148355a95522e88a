/*
 * Builds each voice by layering oscillators or noise, filtering where the tone needs it, and
 * shaping the result with an envelope. Voices with a release render hold plus release but pass
 * only the hold as the gate, so the fade has room to finish. The drums and the chime use strike
 * envelopes, which have no release. Levels are left as the layers add up, so a caller that needs a
 * set peak must bring the final mix to it.
 */
#include "synth/instruments.h"

#include "synth/envelope.h"
#include "synth/filter.h"
#include "synth/mix.h"
#include "synth/music.h"
#include "synth/oscillator.h"
#include "synth/process.h"

namespace synth {
namespace {

// Seeds of the drum noise: fixed, so every hit of a drum is the same hit, as on a drum machine.
constexpr std::uint32_t kSnareSeed = 11;
constexpr std::uint32_t kHatSeed = 12;

// A voice lasts its hold plus its release.
double voiceSeconds(const Adsr& envelope, double heldSeconds) {
  // A bass note held for 0.5 s with a release of 0.04 s gets a buffer of 0.54 s. A shorter buffer
  // would cut the release off with a click.
  return heldSeconds + envelope.release;
}

}  // namespace

Samples kickDrum() {
  Samples body = tone(Waveform::Sine, 0.35, Sweep{160.0, 48.0, 0.09});
  // The decay is as long as the buffer, so the drum has fallen by almost 60 dB when it ends.
  applyEnvelope(body, Adsr::strike(0.001, 0.35));
  // The beater's click, so the kick still reads on a phone speaker that cannot play 50 Hz.
  Samples click = tone(Waveform::Triangle, 0.02, 1100.0);
  applyEnvelope(click, Adsr::strike(0.0005, 0.015));
  mixInto(body, click, 0.0, 0.3f);
  return body;
}

Samples snareDrum() {
  Samples wires = noise(0.22, kSnareSeed);
  filter(wires, Band::BandPass, 3500.0, 0.6);
  // The wires are down 60 dB after 0.201 s, just inside their 0.22 s buffer. The envelope comes
  // after the filter so that it also shapes any ringing the filter adds.
  applyEnvelope(wires, Adsr::strike(0.001, 0.2));
  Samples body = tone(Waveform::Sine, 0.12, Sweep{240.0, 180.0, 0.05});
  applyEnvelope(body, Adsr::strike(0.001, 0.1));
  mixInto(wires, body, 0.0, 0.6f);
  return wires;
}

Samples hiHat() {
  Samples tick = noise(0.06, kHatSeed);
  filter(tick, Band::HighPass, 7000.0);
  applyEnvelope(tick, Adsr::strike(0.0005, 0.05));
  return tick;
}

Samples bassNote(double hertz, double heldSeconds) {
  const Adsr envelope{0.004, 0.25, 0.6, 0.04};
  const double seconds = voiceSeconds(envelope, heldSeconds);
  Samples voice = tone(Waveform::Saw, seconds, hertz);
  // The square sounds an octave below the saw at half its gain. It is mixed in before the sweep so
  // that one closing filter shapes both.
  mixInto(voice, tone(Waveform::Square, seconds, hertz / 2.0), 0.0, 0.5f);
  filterSwept(voice, Band::LowPass, Sweep{2200.0, 350.0, 0.2}, 1.4);
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples leadNote(double hertz, double heldSeconds) {
  const Adsr envelope{0.01, 0.15, 0.7, 0.12};
  Samples voice =
      tone(Waveform::Square, voiceSeconds(envelope, heldSeconds), vibrato(hertz, 5.5, 0.2, 0.18));
  filter(voice, Band::LowPass, 2600.0);
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples padNote(double hertz, double heldSeconds) {
  // The slow attack matters for short notes: one held for 0.45 s reaches only 0.45 / 0.9 = half
  // level before its release begins.
  const Adsr envelope{0.9, 0.8, 0.75, 1.4};
  const double seconds = voiceSeconds(envelope, heldSeconds);
  // Three saws a few cents apart beat slowly against each other: the chorus that makes a pad.
  Samples voice = tone(Waveform::Saw, seconds, hertz);
  // At 440 Hz the two extra saws sit near 442.0 and 438.2 Hz, so they beat against the middle one
  // about twice a second.
  mixInto(voice, tone(Waveform::Saw, seconds, transpose(hertz, 0.08)), 0.0);
  mixInto(voice, tone(Waveform::Saw, seconds, transpose(hertz, -0.07)), 0.0);
  filter(voice, Band::LowPass, 1100.0);
  // A gentle second slope on top of the biquad takes more of the saws' edge off.
  apply(voice, OnePole::lowPass(2500.0));
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples pluckNote(double hertz, double heldSeconds) {
  // With no sustain the note dies away even while held, and is 60 dB down about 0.9 s in. The
  // release matters mainly for shorter holds, where it damps a string that is still sounding.
  const Adsr envelope{0.003, 0.9, 0.0, 0.3};
  const double seconds = voiceSeconds(envelope, heldSeconds);
  Samples voice = tone(Waveform::Triangle, seconds, hertz);
  mixInto(voice, tone(Waveform::Sine, seconds, 2.0 * hertz), 0.0, 0.3f);
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples subNote(double hertz, double heldSeconds) {
  const Adsr envelope{0.15, 0.5, 0.8, 0.6};
  Samples voice = tone(Waveform::Sine, voiceSeconds(envelope, heldSeconds), hertz);
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples brassNote(double hertz, double heldSeconds) {
  const Adsr envelope{0.025, 0.2, 0.8, 0.25};
  const double seconds = voiceSeconds(envelope, heldSeconds);
  Samples voice = tone(Waveform::Saw, seconds, vibrato(hertz, 5.0, 0.12, 0.25));
  mixInto(voice, tone(Waveform::Saw, seconds, transpose(hertz, 0.06)), 0.0, 0.7f);
  // The sweep runs upwards, the reverse of the bass, and takes 0.06 s against an attack of 0.025
  // s, so the tone is still brightening when the note reaches full level.
  filterSwept(voice, Band::LowPass, Sweep{500.0, 3200.0, 0.06}, 1.0);
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples sighNote(double hertz, double heldSeconds) {
  const Adsr envelope{0.06, 0.4, 0.6, 0.35};
  Samples voice =
      tone(Waveform::Triangle, voiceSeconds(envelope, heldSeconds), vibrato(hertz, 4.0, 0.25, 0.1));
  applyEnvelope(voice, envelope, heldSeconds);
  return voice;
}

Samples chimeNote(double hertz, double heldSeconds) {
  // Here the hold is the decay time rather than a gate: the buffer is exactly heldSeconds long and
  // nothing rings on past it, so a longer hold means a slower fall.
  const Adsr envelope = Adsr::strike(0.002, heldSeconds);
  Samples voice = tone(Waveform::Sine, heldSeconds, hertz);
  mixInto(voice, tone(Waveform::Sine, heldSeconds, 2.0 * hertz), 0.0, 0.3f);
  mixInto(voice, tone(Waveform::Sine, heldSeconds, 3.0 * hertz), 0.0, 0.12f);
  applyEnvelope(voice, envelope);
  return voice;
}

Samples timpaniHit(double hertz) {
  // The pitch starts 1.3 times too high and settles on the note: for 98 Hz it begins at about 127
  // Hz.
  Samples boom = tone(Waveform::Sine, 0.9, Sweep{1.3 * hertz, hertz, 0.05});
  applyEnvelope(boom, Adsr::strike(0.002, 0.9));
  // Shares the snare's seed, but is low-passed where the snare's wires are band-passed, which
  // leaves a dull thud.
  Samples skin = noise(0.08, kSnareSeed);
  filter(skin, Band::LowPass, 900.0);
  applyEnvelope(skin, Adsr::strike(0.001, 0.07));
  mixInto(boom, skin, 0.0, 0.4f);
  return boom;
}

}  // namespace synth
