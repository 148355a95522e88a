#pragma once
// On a submarine's hull renderer (a direct child of the submarine): a submarine that sails out
// of the view is gone, uncounted.
#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class SubmarineInvisible : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<SubmarineInvisible>& c);
  void onBecameInvisible() override;
};

}  // namespace game
