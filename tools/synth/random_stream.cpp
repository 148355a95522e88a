#include "synth/random_stream.h"

namespace synth {

// Xorshift is stuck at zero, and neighbouring seeds start out alike; a multiplicative scramble
// of the seed avoids both.
RandomStream::RandomStream(std::uint32_t seed) : state_((seed ^ 0x9E3779B9u) * 2654435761u) {
  if (state_ == 0) state_ = 1;
}

std::uint32_t RandomStream::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float RandomStream::bipolar() {
  return static_cast<float>(uniform(-1.0, 1.0));
}

double RandomStream::uniform(double low, double high) {
  // The top 24 bits are the well-mixed ones.
  const double unit = static_cast<double>(next() >> 8) / static_cast<double>(1u << 24);
  return low + (high - low) * unit;
}

}  // namespace synth
