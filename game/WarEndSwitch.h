#pragma once
// On a result panel (victory or defeat): each time the panel is shown, the war-end trigger is
// enabled a little later, and only then do the panel's controls appear. So the sea is cleared
// after every outcome, after the outcome's own sequence has done its work (a defeat adds the
// sinking body within its first 1.2 s), and always before the player can start the next level.
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class WarEndEvent;

class WarEndSwitch : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<WarEndSwitch>& c);
  void onEnable() override;

  /// The war-end trigger of the game controller.
  engine::Ref<WarEndEvent> trigger;
  /// Game-clock seconds from the panel's showing to the war end.
  float delay = 1.5f;
  /// The panel's controls (the next-level button), hidden until the sea is clear.
  std::vector<engine::ObjectRef> controls;

 private:
  engine::Routine switching();
};

}  // namespace game
