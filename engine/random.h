#pragma once
// The random source: seedable, and the same sequence on every platform for one seed.
#include <cstdint>

namespace engine {

/// Uniform draws from a seeded generator (xoshiro128**). Reproducible for a given seed.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }

  /// Restarts the sequence from `seed`.
  void reseed(std::uint64_t seed);

  /// A uniform integer in [minInclusive, maxExclusive). Equal bounds give that bound.
  /// Bounds in the wrong order are taken the other way round: range(4, 1) draws from [1, 4),
  /// so the result always lies between the two bounds, the larger one excluded.
  int range(int minInclusive, int maxExclusive);

  /// A uniform float in [min, max], both ends included (bounds in either order).
  float range(float min, float max);

  /// A uniform float in [0, 1], both ends included.
  float value();

 private:
  std::uint32_t next();
  std::uint32_t state_[4] = {};
};

}  // namespace engine
