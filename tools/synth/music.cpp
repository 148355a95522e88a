/*
 * Turns written notes and drum steps into sound added to a track. Beats become seconds through the
 * tempo, and a single helper then either cuts or wraps what passes the end. Since everything is
 * added to what is already there, several scores and patterns can share one track.
 */
#include "synth/music.h"

#include <cassert>
#include <cmath>

#include "synth/loop.h"
#include "synth/mix.h"

namespace synth {
namespace {

// Semitones above C for the letters A to G.
constexpr int kLetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};

// How loud a soft 'x' step is beside a full 'X'.
constexpr float kSoftStepGain = 0.55f;

void place(Samples& track, const Samples& sound, double atSeconds, float gain, Edges edges) {
  if (edges == Edges::Wrap) {
    mixIntoLooped(track, sound, atSeconds, gain);
  } else {
    mixInto(track, sound, atSeconds, gain);
  }
}

}  // namespace

// Counts semitones on the MIDI scale, where A4 is 69. "Bb2" gives 11 - 1 = 10, then 12 * 3 + 10 =
// 46, which is 23 semitones below A4, or about 116.5 Hz.
double noteHertz(std::string_view name) {
  assert(name.size() >= 2 && name.front() >= 'A' && name.front() <= 'G' && "bad note name");
  int semitone = kLetterSemitones[name.front() - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  // Exactly one digit must follow the letter and any accidental. The length is tested first, so a
  // name such as "C#" fails before a character past its end is read.
  assert(at + 1 == name.size() && name[at] >= '0' && name[at] <= '9' && "bad note octave");
  const int octave = name[at] - '0';
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::exp2((midi - 69) / 12.0);
}

double transpose(double hertz, double semitones) {
  return hertz * std::exp2(semitones / 12.0);
}

void playScore(Samples& track, std::span<const Note> score, const Instrument& instrument,
               Tempo tempo, double startBeat, Edges edges) {
  for (const Note& note : score) {
    // Only the hold comes from the score; the instrument may return a longer sound, which then
    // overlaps the notes after it.
    const Samples sound = instrument(noteHertz(note.name), tempo.seconds(note.beats));
    place(track, sound, tempo.seconds(startBeat + note.beat), 1.0f, edges);
  }
}

void playPattern(Samples& track, const Samples& hit, std::string_view steps, Tempo tempo,
                 double startBeat, double stepBeats, Edges edges) {
  for (std::size_t step = 0; step < steps.size(); ++step) {
    // A rest still takes up its step: "X.x." with steps of 0.25 beats hits at beat 0 in full and
    // at beat 0.5 with gain 0.55.
    if (steps[step] != 'X' && steps[step] != 'x') continue;
    const float gain = steps[step] == 'X' ? 1.0f : kSoftStepGain;
    const double beat = startBeat + stepBeats * static_cast<double>(step);
    place(track, hit, tempo.seconds(beat), gain, edges);
  }
}

}  // namespace synth
