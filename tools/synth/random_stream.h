#pragma once
// The kit's only source of randomness, seeded by every caller so that each build writes the same
// bytes.
#include <cstdint>

namespace synth {

/// A small seeded generator (xorshift32): one fixed stream per seed, on every build and platform.
class RandomStream {
 public:
  /// Any seed is fine, 0 included.
  explicit RandomStream(std::uint32_t seed);

  /// A uniform value in [-1, 1): one sample of white noise.
  float bipolar();

  /// A uniform value in [low, high).
  double uniform(double low, double high);

 private:
  std::uint32_t next();
  std::uint32_t state_;
};

}  // namespace synth
