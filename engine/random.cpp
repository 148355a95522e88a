#include "engine/random.h"

#include <algorithm>
#include <bit>

namespace engine {
namespace {

// splitmix64 spreads any seed, 0 included, over the whole state. Being a bijection of its
// counter, two consecutive outputs are never both zero, so the state is never all zeros
// (the one state xoshiro cannot leave).
std::uint64_t splitMix64(std::uint64_t& counter) {
  std::uint64_t z = (counter += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

}  // namespace

void Random::reseed(std::uint64_t seed) {
  for (int word = 0; word < 4; word += 2) {
    const std::uint64_t bits = splitMix64(seed);
    state_[word] = static_cast<std::uint32_t>(bits);
    state_[word + 1] = static_cast<std::uint32_t>(bits >> 32);
  }
}

std::uint32_t Random::next() {
  const std::uint32_t result = std::rotl(state_[1] * 5, 7) * 9;
  const std::uint32_t shifted = state_[1] << 9;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= shifted;
  state_[3] = std::rotl(state_[3], 11);
  return result;
}

int Random::range(int minInclusive, int maxExclusive) {
  const int low = std::min(minInclusive, maxExclusive);
  const int high = std::max(minInclusive, maxExclusive);
  if (low == high) return low;
  // Lemire's multiply-and-reject: unbiased, and usually a single draw.
  const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
  std::uint64_t product = std::uint64_t{next()} * span;
  if (static_cast<std::uint32_t>(product) < span) {
    const std::uint32_t threshold = (0u - span) % span;
    while (static_cast<std::uint32_t>(product) < threshold) product = std::uint64_t{next()} * span;
  }
  return static_cast<int>(std::int64_t{low} + static_cast<std::int64_t>(product >> 32));
}

float Random::range(float min, float max) {
  const float low = std::min(min, max);
  const float high = std::max(min, max);
  // In double so that a span wider than FLT_MAX does not overflow; rounding back to float may
  // still step just past an end, hence the clamp.
  const double drawn = double{low} + (double{high} - double{low}) * double{value()};
  return std::clamp(static_cast<float>(drawn), low, high);
}

float Random::value() {
  // 24 bits fill a float's significand exactly; dividing by 2^24 - 1 makes 1 reachable too.
  constexpr float kLargest = static_cast<float>((1u << 24) - 1);
  return static_cast<float>(next() >> 8) / kLargest;
}

}  // namespace engine
