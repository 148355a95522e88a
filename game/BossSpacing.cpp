/*
 * Checks the point against each boss in turn, shifting only its y.
 */
#include "game/BossSpacing.h"

#include <cmath>

#include "engine/object.h"
#include "game/Submarines.h"

namespace game {

engine::Vec3 BossSpacing::clear(engine::Vec3 at, const engine::GameObject& group) {
  for (const engine::GameObject* other : group.children()) {
    const auto* sub = other->getComponent<Submarines>();
    if (!sub || !sub->isAdvBoss) continue;
    const engine::Vec3 there = other->position();
    if (std::abs(there.x - at.x) >= kLength || std::abs(there.y - at.y) >= kDepth) continue;
    // A boss at -5 moves the point to -2.8; one at -3 would give -0.8, so -5.2 is used.
    at.y = there.y + kDepth <= kHighest ? there.y + kDepth : there.y - kDepth;
  }
  return at;
}

}  // namespace game
