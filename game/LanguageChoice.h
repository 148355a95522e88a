#pragma once
// The home menu's language control: each press moves to the next language the game speaks and
// stores the choice; every text on screen follows at once.
#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class LanguageChoice : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<LanguageChoice>& c);
  void OnLanguageBut();
};

}  // namespace game
