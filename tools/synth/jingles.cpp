// Recipes for the interface: pickups, buttons, and the end-of-level jingles.
#include <array>
#include <string_view>
#include <utility>

#include "synth/echo.h"
#include "synth/envelope.h"
#include "synth/filter.h"
#include "synth/instruments.h"
#include "synth/mix.h"
#include "synth/music.h"
#include "synth/oscillator.h"
#include "synth/process.h"
#include "synth/recipes.h"
#include "synth/reverb.h"

namespace synth {
namespace {

// Pickup: C major straight up, one note every 60 ms.
constexpr std::array<std::string_view, 4> kPickupNotes = {"C6", "E6", "G6", "C7"};
// The last of the four notes starts at 0.18 s and lasts 0.3 s, so it ends at 0.48 s, inside the
// 0.5 s buffer of pickup(). A longer step would cut it off.
constexpr double kPickupStepSeconds = 0.06;

// Victory: a triplet run up C major to a held chord.
constexpr Tempo kVictoryTempo{132.0};
// At 132 beats per minute the chord on beat 2 starts at 0.91 s and is let go at 1.52 s. The brass
// release of 0.25 s then ends at 1.77 s, within the 2 s jingle.
constexpr std::array<Note, 8> kVictoryHorns = {{
    {0.0, "G4", 0.3},
    {1.0 / 3.0, "C5", 0.3},
    {2.0 / 3.0, "E5", 0.3},
    {1.0, "G5", 0.6},
    {1.75, "E5", 0.22},
    {2.0, "G5", 1.35},
    {2.0, "E5", 1.35},
    {2.0, "C5", 1.35},
}};

// Defeat: down the C minor scale, each step slower, to a low chord.
constexpr Tempo kDefeatTempo{100.0};
// At 100 beats per minute the last chord is let go at 1.8 s, so its 0.35 s release runs past the 2
// s buffer. Edges::Cut drops the excess and the closing fade hides the cut.
constexpr std::array<Note, 7> kDefeatVoice = {{
    {0.0, "G4", 0.45},
    {0.5, "F4", 0.45},
    {1.0, "Eb4", 0.55},
    {1.6, "D4", 0.6},
    {2.25, "C4", 0.75},
    {2.25, "G3", 0.75},
    {2.25, "Eb3", 0.75},
}};
constexpr std::array<Note, 1> kDefeatBass = {{{0.0, "C2", 2.6}}};

}  // namespace

Samples pickup() {
  Samples out = silence(0.5);
  for (std::size_t i = 0; i < kPickupNotes.size(); ++i) {
    mixInto(out, chimeNote(noteHertz(kPickupNotes[i]), 0.3), kPickupStepSeconds * i, 1.0f);
  }
  // The 90 ms delay puts the first note's echo halfway between the notes at 60 and 120 ms, so the
  // repeats fill the gaps.
  apply(out, Echo(0.09, 0.3, 0.3, 5000.0));
  fadeOut(out, 0.05);
  return master(std::move(out), 0.8);
}

Samples button() {
  Samples out = silence(0.08);
  Samples blip = tone(Waveform::Sine, 0.08, Sweep{1400.0, 900.0, 0.05});
  // The blip is down 60 dB by 0.067 s of its 0.08 s, so this recipe needs no closing fade.
  applyEnvelope(blip, Adsr::strike(0.002, 0.065));
  Samples click = noise(0.01, 901);
  filter(click, Band::LowPass, 4000.0);
  applyEnvelope(click, Adsr::strike(0.0003, 0.006));
  mixInto(out, blip, 0.0, 1.0f);
  mixInto(out, click, 0.0, 0.25f);
  return master(std::move(out), 0.5);
}

Samples victory() {
  Samples horns = silence(2.0);
  playScore(horns, kVictoryHorns, brassNote, kVictoryTempo, 0.0, Edges::Cut);
  Samples out = silence(2.0);
  mixInto(out, horns, 0.0, 1.0f);
  mixInto(out, timpaniHit(noteHertz("G2")), 0.0, 1.2f);
  // Placed by tempo rather than in seconds, so that the louder, lower stroke stays on the chord at
  // beat 2 if the tempo changes.
  mixInto(out, timpaniHit(noteHertz("C2")), kVictoryTempo.seconds(2.0), 1.6f);
  apply(out, Reverb({.size = 0.7, .damping = 0.5, .wet = 0.3}));
  fadeOut(out, 0.15);
  return master(std::move(out), 1.0);
}

Samples defeat() {
  Samples out = silence(2.0);
  playScore(out, kDefeatVoice, sighNote, kDefeatTempo, 0.0, Edges::Cut);
  playScore(out, kDefeatBass, subNote, kDefeatTempo, 0.0, Edges::Cut);
  apply(out, Reverb({.size = 0.75, .damping = 0.6, .wet = 0.35}));
  // The fade follows the reverb so that the reverb's tail is faded too; the other way round, the
  // tail would end abruptly at the buffer's edge.
  fadeOut(out, 0.2);
  return master(std::move(out), 0.8);
}

}  // namespace synth
