/*
 * Sets or clears a layer pair's bit in both rows, which keeps the matrix symmetric.
 */
#include "engine/physics/collision_matrix.h"

namespace engine {

void CollisionMatrix::set(int a, int b, bool collide) {
  const std::uint32_t bitA = std::uint32_t{1} << index(a), bitB = std::uint32_t{1} << index(b);
  if (collide) {
    // With a equal to b, both lines set one bit.
    rows_[index(a)] |= bitB;
    rows_[index(b)] |= bitA;
  } else {
    rows_[index(a)] &= ~bitB;
    rows_[index(b)] &= ~bitA;
  }
}

}  // namespace engine
