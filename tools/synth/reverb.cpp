#include "synth/reverb.h"

#include <array>

namespace synth {
namespace {

// Freeverb's delay lengths at 44.1 kHz, halved for our rate. Mutually prime-ish, so that the
// echoes never line up into a buzz.
constexpr std::array<std::size_t, 8> kCombSamples = {558, 594, 638, 678, 711, 745, 778, 808};
constexpr std::array<std::size_t, 4> kAllPassSamples = {278, 220, 170, 112};

// Freeverb's input and output scaling: keeps eight summed combs near the level they were fed.
constexpr double kInputGain = 0.015;
constexpr double kWetGain = 3.0;

}  // namespace

Reverb::Reverb(const Room& room)
    : feedback_(0.7 + 0.28 * room.size), damping_(0.4 * room.damping), wet_(room.wet) {
  for (const std::size_t length : kCombSamples) combs_.push_back({std::vector<float>(length)});
  for (const std::size_t length : kAllPassSamples) {
    allPasses_.push_back({std::vector<float>(length)});
  }
}

float Reverb::process(float input) {
  const double fed = input * kInputGain;
  double tail = 0.0;
  for (Comb& comb : combs_) {
    const double out = comb.delay[comb.position];
    comb.damped = out * (1.0 - damping_) + comb.damped * damping_;
    comb.delay[comb.position] = static_cast<float>(fed + comb.damped * feedback_);
    comb.position = (comb.position + 1) % comb.delay.size();
    tail += out;
  }
  for (AllPass& allPass : allPasses_) {
    const double delayed = allPass.delay[allPass.position];
    allPass.delay[allPass.position] = static_cast<float>(tail + delayed * 0.5);
    allPass.position = (allPass.position + 1) % allPass.delay.size();
    tail = delayed - tail;
  }
  return static_cast<float>(input + wet_ * kWetGain * tail);
}

}  // namespace synth
