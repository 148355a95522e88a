#pragma once
// The bosses' hull as a bar while a boss is in the water: the hull points left of every boss
// under the enemy group against what they came with.
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class BossHullBar : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<BossHullBar>& c);
  void update() override;

  /// The enemy group's node; bosses are the submarines under it marked as bosses.
  engine::ObjectRef group;
  /// The bar, hidden while no boss is in the water.
  engine::ObjectRef bar;
  /// The bar's fill, filled horizontally by the share of hull left.
  engine::Ref<engine::Image> fill;

 private:
  struct Boss {
    engine::ObjectRef object;
    int fullHP = 0;
  };
  /// Each boss as it was first seen, so that its share is measured against its own start.
  std::vector<Boss> bosses_;
};

}  // namespace game
