/*
 * Reads and refills a circular buffer one delay long, so what comes out of a slot went in exactly
 * that many samples ago.
 */
#include "synth/echo.h"

#include <algorithm>

#include "synth/samples.h"

namespace synth {

Echo::Echo(double delaySeconds, double feedback, double wet, double toneHertz)
    : delay_(std::max<std::size_t>(1, toSamples(delaySeconds))),
      feedback_(feedback),
      wet_(wet),
      tone_(OnePole::lowPass(toneHertz)) {}

float Echo::process(float input) {
  const float repeat = delay_[position_];
  // The input is filtered on its way in too, so even the first repeat is already darkened.
  delay_[position_] = tone_.process(static_cast<float>(input + repeat * feedback_));
  position_ = (position_ + 1) % delay_.size();
  return static_cast<float>(input + repeat * wet_);
}

}  // namespace synth
