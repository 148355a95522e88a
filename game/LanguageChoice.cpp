/*
 * Hands a press of the language control to the scene's Language; in a scene without one the press
 * does nothing.
 */
#include "game/LanguageChoice.h"

#include "engine/fields.h"
#include "game/Language.h"

namespace game {

void LanguageChoice::declare(engine::ClassBuilder<LanguageChoice>& c) {
  c.method("OnLanguageBut", &LanguageChoice::OnLanguageBut);
}

void LanguageChoice::OnLanguageBut() {
  if (Language* language = Language::of(*this)) language->chooseNext();
}

IRONWAKE_COMPONENT(LanguageChoice)

}  // namespace game
