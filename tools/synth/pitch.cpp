#include "synth/pitch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

double Sweep::operator()(double t) const {
  const double progress = seconds > 0.0 ? std::clamp(t / seconds, 0.0, 1.0) : 1.0;
  return fromHertz * std::pow(toHertz / fromHertz, progress);
}

Pitch vibrato(double hertz, double rateHertz, double depthSemitones, double delaySeconds) {
  return [=](double t) {
    if (t < delaySeconds) return hertz;
    // Easing the depth in keeps the start of the waver from sounding like a wrong note.
    constexpr double kEaseSeconds = 0.15;
    const double held = t - delaySeconds;
    const double depth = depthSemitones * std::min(1.0, held / kEaseSeconds);
    const double wobble = std::sin(2.0 * std::numbers::pi * rateHertz * held);
    return hertz * std::exp2(depth * wobble / 12.0);
  };
}

}  // namespace synth
