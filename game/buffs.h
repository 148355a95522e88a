#pragma once
// A pickup left by a sinking submarine: it rises toward the surface, drifting sideways in a
// direction drawn anew every 3 s, and hands its kind to the battleship when it touches it.
#include <cstdint>

#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class buffs : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<buffs>& c);
  /// Creation: the rise, and the direction draws (the first after 1, 2 or 3 s, then every 3 s).
  void start() override;
  void onTriggerEnter(engine::Collider2D& other) override;
  /// Draws the sideways direction, while play runs.
  void moveXChange();

  /// Pickup kind: 1 acceleration, 2 nuclear bomb, 3 repair, 4 shield.
  std::uint8_t inx = 0;
  /// Sideways direction: -1 left, 0 straight up, +1 right.
  float moveX = 0;

 private:
  engine::Routine moveing();
};

}  // namespace game
