#pragma once
// Music notation for recipes: note names, tempo, scores and drum patterns.
#include <functional>
#include <span>
#include <string_view>

#include "synth/samples.h"

namespace synth {

/// The frequency in hertz of a note named like "A4", "C#5" or "Bb2" (equal temperament, A4 at
/// 440 Hz). A malformed name is a programmer error.
double noteHertz(std::string_view name);

/// The frequency `semitones` above `hertz` (below, if negative).
double transpose(double hertz, double semitones);

/// A tempo in beats per minute.
struct Tempo {
  double bpm;

  /// How long `beats` last, in seconds.
  constexpr double seconds(double beats) const { return beats * 60.0 / bpm; }
};

/// One note of a score: it starts on `beat` (counted from 0) and is held for `beats`.
struct Note {
  double beat;
  std::string_view name;
  double beats;
};

/// Makes the sound of one note: its pitch in hertz and how long it is held, in seconds. The
/// result may ring on past the hold (its release).
using Instrument = std::function<Samples(double hertz, double heldSeconds)>;

/// Whether what runs past the end of a track is dropped or wraps round to its start (loops).
enum class Edges { Cut, Wrap };

/// Plays `score` on `instrument` into `track`, starting `startBeat` beats in.
void playScore(Samples& track, std::span<const Note> score, const Instrument& instrument,
               Tempo tempo, double startBeat, Edges edges);

/// Plays `hit` on each step of a drum pattern: 'X' full, 'x' softer, anything else a rest.
/// Steps are `stepBeats` long and the pattern starts `startBeat` beats into `track`.
void playPattern(Samples& track, const Samples& hit, std::string_view steps, Tempo tempo,
                 double startBeat, double stepBeats, Edges edges);

}  // namespace synth
