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

/// The filter a fixture of a collider on `layer` (0 to 31) carries. Box2D's pair finding asks of
/// every pair of fixtures whose boxes overlap whether their layers meet, most of them turned
/// away; the layer kept in the fixture (in the group index, which only Box2D's own filter reads,
/// and ours replaces) answers that from the fixtures Box2D has in hand, without a visit to the
/// colliders and their objects.
inline b2Filter filterOf(int layer) {
  b2Filter filter;
  filter.groupIndex = static_cast<int16>(layer);
  return filter;
}
/// The layer of a fixture's collider as of its last step.
inline int layerOf(const b2Fixture& fixture) {
  return fixture.GetFilterData().groupIndex;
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
