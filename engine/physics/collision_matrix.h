#pragma once
// The collision matrix: which object layers touch which. Every contact goes through it, those
// Box2D finds and those the physics world finds itself between bodies that Box2D leaves alone.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/check.h"

namespace engine {

/// Which of the 32 object layers collide, symmetric. By default every layer collides with every
/// layer. A plain value; the physics world owns the one in force.
class CollisionMatrix {
 public:
  static constexpr int kLayers = 32;

  /// True when colliders on layers `a` and `b` (0 to 31) may touch.
  bool collides(int a, int b) const { return (rows_[index(a)] >> index(b)) & 1u; }
  /// The layers that colliders on `layer` (0 to 31) may touch: bit n for layer n.
  std::uint32_t partnersOf(int layer) const { return rows_[index(layer)]; }
  /// Lets colliders on layers `a` and `b` (0 to 31) touch, or not; both ways round.
  void set(int a, int b, bool collide);

 private:
  static std::size_t index(int layer) {
    IRONWAKE_CHECK_MSG(layer >= 0 && layer < kLayers, "layers run from 0 to 31");
    return static_cast<std::size_t>(layer) & (kLayers - 1);
  }

  std::array<std::uint32_t, kLayers> rows_ = all();
  static constexpr std::array<std::uint32_t, kLayers> all() {
    std::array<std::uint32_t, kLayers> rows{};
    rows.fill(~std::uint32_t{0});
    return rows;
  }
};

}  // namespace engine
