#pragma once
// Where a boss joins the others so that it does not start on top of one still near its spawn
// point: a hull's height above it, or below where above would reach the surface.
#include "engine/math.h"

namespace engine {
class GameObject;
}

namespace game {

struct BossSpacing {
  /// World units between two bosses' centres, across and along: the tallest and the longest
  /// boss hull.
  static constexpr float kDepth = 2.2f;
  static constexpr float kLength = 6.6f;
  /// The highest a boss's centre goes, in world units: its hull stays under the water surface.
  static constexpr float kHighest = -1.5f;

  /// The spawn point `at` moved clear of every boss under `group` (the enemy group's node).
  static engine::Vec3 clear(engine::Vec3 at, const engine::GameObject& group);
};

}  // namespace game
