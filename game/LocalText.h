#pragma once
// A text label that shows the game's text under `key` in the player's language, written when
// its object is shown and again whenever the player picks another language.
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class Language;

class LocalText : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<LocalText>& c);
  void onEnable() override { apply(); }
  void update() override { apply(); }

  /// The key in the string table.
  std::string textKey;

 private:
  void apply();
  engine::Ref<Language> language_;
  int shownRevision_ = -1;
};

}  // namespace game
