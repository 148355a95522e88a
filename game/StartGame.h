#pragma once
// StartGame: the loading screen of scene 0. Fills its progress bar in three timed jumps and then
// loads the game, scene 1: 1.6 s of game time on every device.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class StartGame : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<StartGame>& c);
  void awake() override;

  /// The loading screen's progress bar; its object starts hidden.
  engine::Ref<engine::ProgressBar> scrBar;

 private:
  engine::Routine progressing();
};

}  // namespace game
