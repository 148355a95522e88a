#pragma once
// Two colliders in contact, named the same way by Box2D's contacts and by the kinematic pass.
#include <box2d/box2d.h>

#include <cstdint>
#include <utility>

#include "engine/physics/collider.h"

namespace engine {

/// The collider a fixture was built for: its user data. (Box2D 2.4 reads user data only through
/// non-const objects.)
inline Collider2D& colliderOf(const b2Fixture& fixture) {
  return *reinterpret_cast<Collider2D*>(const_cast<b2Fixture&>(fixture).GetUserData().pointer);
}

/// Two colliders in contact, the one created first as `a`.
struct ContactPair {
  std::uint64_t key = 0;  // both serials: orders pairs the same way every run
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  bool trigger = false;
};

/// The pair of two fixtures' colliders, the one created first as `a`.
inline ContactPair pairOf(const b2Fixture& fa, const b2Fixture& fb) {
  Collider2D* a = &colliderOf(fa);
  Collider2D* b = &colliderOf(fb);
  if (a->serial() > b->serial()) std::swap(a, b);
  const std::uint64_t key = (std::uint64_t{a->serial()} << 32) | b->serial();
  return {key, a, b, fa.IsSensor() || fb.IsSensor()};
}

}  // namespace engine
