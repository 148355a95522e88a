#pragma once
// Pitch contours: how a frequency moves over the life of a note. Filters use them for cutoffs too.
#include <functional>

namespace synth {

/// A frequency in hertz as a function of the time in seconds since the note began.
using Pitch = std::function<double(double seconds)>;

/// An exponential glide from `fromHertz` to `toHertz` over `seconds`, then steady at `toHertz`.
/// Exponential, because the ear hears equal ratios as equal steps.
struct Sweep {
  double fromHertz;
  double toHertz;
  double seconds;

  /// The frequency in hertz at `t` seconds since the start.
  double operator()(double t) const;
};

/// A steady `hertz` that starts to waver after `delaySeconds`, by `depthSemitones` either way at
/// `rateHertz`: the way a singer or a lead voice holds a long note.
Pitch vibrato(double hertz, double rateHertz, double depthSemitones, double delaySeconds);

}  // namespace synth
