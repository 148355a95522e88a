#pragma once
// On the floating-text layer: a hit or crew number that appears where another one is still
// rising is moved aside, right then left, a slot at a time, so that numbers never pile up
// unreadably (a volley on a crowd, several hits on the ship in a row).
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class TextSpread : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<TextSpread>& c);
  void update() override;

  /// World units between two numbers side by side: the width of a long number ("-1000").
  float slotWidth = 1.8f;
  /// World units within which two numbers' start points overlap in height, their rise included.
  float slotHeight = 1.5f;

 private:
  struct Shown {
    engine::ObjectRef text;
    float x = 0, y = 0;
  };
  bool taken(float x, float y) const;
  /// The numbers on the layer, where they started; a removed number drops out.
  std::vector<Shown> shown_;
};

}  // namespace game
