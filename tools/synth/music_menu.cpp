// Recipe for the menu music: eight slow bars at 80 bpm, looping every 24 seconds.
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

constexpr Tempo kTempo{80.0};
constexpr double kBeatsPerBar = 4.0;

// Am7 - Fmaj7 - C - G, then Am7 - Fmaj7 - G - E to turn back round. Four voices a chord; the
// arpeggio walks the same voices an octave up.
struct Chord {
  std::string_view bass;
  std::array<std::string_view, 4> voices;
};
constexpr std::array<Chord, 8> kChords = {{
    {"A2", {"A3", "C4", "E4", "G4"}},
    {"F2", {"F3", "A3", "C4", "E4"}},
    {"C3", {"G3", "C4", "E4", "G4"}},
    {"G2", {"G3", "B3", "D4", "G4"}},
    {"A2", {"A3", "C4", "E4", "G4"}},
    {"F2", {"F3", "A3", "C4", "E4"}},
    {"G2", {"G3", "B3", "D4", "F4"}},
    {"E2", {"E3", "G#3", "B3", "E4"}},
}};

// Eighth notes up and down the chord: which voice, and how many octaves above the pad.
struct ArpeggioStep {
  std::size_t voice;
  int octaves;
};
constexpr std::array<ArpeggioStep, 8> kArpeggio = {{
    {0, 1},
    {1, 1},
    {2, 1},
    {3, 1},
    {0, 2},
    {3, 1},
    {2, 1},
    {1, 1},
}};

}  // namespace

Samples musicMenu() {
  const double loopSeconds = kTempo.seconds(kChords.size() * kBeatsPerBar);
  Samples pads = silence(loopSeconds);
  Samples bass = silence(loopSeconds);
  Samples arpeggio = silence(loopSeconds);

  for (std::size_t bar = 0; bar < kChords.size(); ++bar) {
    const Chord& chord = kChords[bar];
    const double beat = static_cast<double>(bar) * kBeatsPerBar;
    const double barSeconds = kTempo.seconds(kBeatsPerBar);
    for (const std::string_view voice : chord.voices) {
      mixIntoLooped(pads, padNote(noteHertz(voice), barSeconds), kTempo.seconds(beat));
    }
    mixIntoLooped(bass, subNote(noteHertz(chord.bass), barSeconds - 0.3), kTempo.seconds(beat));
    for (std::size_t step = 0; step < kArpeggio.size(); ++step) {
      const double hertz =
          transpose(noteHertz(chord.voices[kArpeggio[step].voice]), 12.0 * kArpeggio[step].octaves);
      mixIntoLooped(arpeggio, pluckNote(hertz, kTempo.seconds(0.5)),
                    kTempo.seconds(beat + 0.5 * static_cast<double>(step)));
    }
  }
  applyLooped(arpeggio, Echo(kTempo.seconds(0.75), 0.4, 0.4, 2500.0));

  Samples out = silence(loopSeconds);
  mixInto(out, pads, 0.0, 0.1f);
  mixInto(out, bass, 0.0, 0.3f);
  mixInto(out, arpeggio, 0.0, 0.3f);
  applyLooped(out, Reverb({.size = 0.8, .damping = 0.5, .wet = 0.3}));
  return master(std::move(out), 0.7);
}

}  // namespace synth
