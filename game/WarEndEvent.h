#pragma once
// The war-end trigger: enabling it starts the game controller's war-end sequence, which clears
// the sea after an outcome. It sits on a direct child of the game controller's object.
#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class WarEndEvent : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<WarEndEvent>& c);
  void onEnable() override;
  /// Also when its object is switched off: the component switches itself off with it, so that
  /// showing the object again does not clear the sea a second time; only enabling does.
  void onDisable() override;
};

}  // namespace game
