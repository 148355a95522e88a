// Recipe for the battle music: 16 bars at 120 bpm in A minor, looping every 32 seconds.
// Bars 1-4 are drums and bass alone; the lead comes in at bar 5; bar 16 ends on a snare fill
// that lands on bar 1 again.
#include <array>
#include <string_view>
#include <utility>

#include "synth/echo.h"
#include "synth/instruments.h"
#include "synth/loop.h"
#include "synth/mix.h"
#include "synth/music.h"
#include "synth/process.h"
#include "synth/recipes.h"
#include "synth/reverb.h"

namespace synth {
namespace {

constexpr Tempo kTempo{120.0};
constexpr int kBars = 16;
constexpr double kBeatsPerBar = 4.0;
constexpr int kIntroBars = 4;

// One chord a bar, the four-bar round of i - VI - VII - V: the major V (E, with G#) pulls
// hard back to A minor each time round.
struct Chord {
  std::string_view bassRoot;
  std::array<std::string_view, 3> pad;
};
constexpr std::array<Chord, 4> kProgression = {{
    {"A2", {"A3", "C4", "E4"}},
    {"F2", {"F3", "A3", "C4"}},
    {"G2", {"G3", "B3", "D4"}},
    {"E2", {"E3", "G#3", "B3"}},
}};

// The bass plays eighths: semitones above the bar's root, with octave jumps for drive.
constexpr std::array<double, 8> kBassSteps = {0, 0, 12, 0, 0, 12, 0, 7};

// Sixteenth-note drum steps, one bar each.
constexpr std::string_view kKick = "X.....x.X.x.....";
constexpr std::string_view kSnare = "....X.......X...";
constexpr std::string_view kFill = "....X.......XxXX";
constexpr std::string_view kHats = "x.X.x.X.x.X.x.X.";

// The lead's two four-bar phrases, in beats from the start of the phrase.
constexpr std::array<Note, 22> kPhraseA = {{
    {0.0, "A4", 1.0},  {1.0, "C5", 0.5},  {1.5, "E5", 0.5},  {2.0, "D5", 1.0},  {3.0, "C5", 0.5},
    {3.5, "B4", 0.5},  {4.0, "C5", 1.5},  {5.5, "A4", 0.5},  {6.0, "F4", 1.0},  {7.0, "A4", 1.0},
    {8.0, "B4", 1.0},  {9.0, "D5", 0.5},  {9.5, "G5", 0.5},  {10.0, "F5", 1.0}, {11.0, "E5", 0.5},
    {11.5, "D5", 0.5}, {12.0, "E5", 1.5}, {13.5, "D5", 0.5}, {14.0, "B4", 0.5}, {14.5, "G#4", 0.5},
    {15.0, "B4", 0.5}, {15.5, "D5", 0.5},
}};
constexpr std::array<Note, 19> kPhraseB = {{
    {0.0, "E5", 1.0},   {1.0, "A5", 1.0},  {2.0, "G5", 0.5},  {2.5, "E5", 0.5},  {3.0, "C5", 1.0},
    {4.0, "F5", 1.0},   {5.0, "E5", 0.5},  {5.5, "D5", 0.5},  {6.0, "C5", 1.0},  {7.0, "A4", 1.0},
    {8.0, "D5", 1.0},   {9.0, "G5", 1.0},  {10.0, "F5", 0.5}, {10.5, "D5", 0.5}, {11.0, "B4", 1.0},
    {12.0, "G#4", 0.5}, {12.5, "B4", 0.5}, {13.0, "E5", 1.5}, {14.5, "E4", 1.5},
}};

}  // namespace

Samples musicGame() {
  const double loopSeconds = kTempo.seconds(kBars * kBeatsPerBar);
  Samples drums = silence(loopSeconds);
  Samples bass = silence(loopSeconds);
  Samples pads = silence(loopSeconds);
  Samples lead = silence(loopSeconds);
  const Samples kick = kickDrum();
  const Samples snare = snareDrum();
  const Samples hat = hiHat();

  for (int bar = 0; bar < kBars; ++bar) {
    const double beat = bar * kBeatsPerBar;
    const Chord& chord = kProgression[bar % kProgression.size()];
    playPattern(drums, kick, kKick, kTempo, beat, 0.25, Edges::Wrap);
    playPattern(drums, hat, kHats, kTempo, beat, 0.25, Edges::Wrap);
    if (bar >= kIntroBars) {
      const std::string_view snares = bar == kBars - 1 ? kFill : kSnare;
      playPattern(drums, snare, snares, kTempo, beat, 0.25, Edges::Wrap);
    }
    for (std::size_t step = 0; step < kBassSteps.size(); ++step) {
      const double hertz = transpose(noteHertz(chord.bassRoot), kBassSteps[step]);
      mixIntoLooped(bass, bassNote(hertz, kTempo.seconds(0.4)), kTempo.seconds(beat + 0.5 * step));
    }
    for (const std::string_view note : chord.pad) {
      mixIntoLooped(pads, padNote(noteHertz(note), kTempo.seconds(kBeatsPerBar - 0.5)),
                    kTempo.seconds(beat));
    }
  }
  playScore(lead, kPhraseA, leadNote, kTempo, 4 * kBeatsPerBar, Edges::Wrap);
  playScore(lead, kPhraseB, leadNote, kTempo, 8 * kBeatsPerBar, Edges::Wrap);
  playScore(lead, kPhraseA, leadNote, kTempo, 12 * kBeatsPerBar, Edges::Wrap);
  // A dotted-eighth echo fills the gaps in the lead without muddying the beat.
  applyLooped(lead, Echo(kTempo.seconds(0.75), 0.35, 0.35, 3000.0));

  Samples out = silence(loopSeconds);
  mixInto(out, drums, 0.0, 0.9f);
  mixInto(out, bass, 0.0, 0.3f);
  mixInto(out, pads, 0.0, 0.06f);
  mixInto(out, lead, 0.0, 0.3f);
  applyLooped(out, Reverb({.size = 0.45, .damping = 0.5, .wet = 0.12}));
  return master(std::move(out), 1.5);
}

}  // namespace synth
