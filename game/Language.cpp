/*
 * Works out the language afresh on each query, from the stored index or the platform, and looks
 * texts up in a string table loaded at first use. Choosing a language writes the store and raises
 * the revision, which text components compare with the one they last showed.
 */
#include "game/Language.h"

#include <iterator>

#include "engine/assets.h"
#include "engine/fields.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace game {

namespace {
constexpr int kChoiceCount = static_cast<int>(std::size(Language::kChoices));
}  // namespace

void Language::declare(engine::ClassBuilder<Language>& c) {
  c.state(
      "current", +[](const Language& language) { return language.current(); });
}

Language* Language::of(const engine::Component& asking) {
  engine::GameObject* holder = asking.runtime().scene().findByPath("Language");
  return holder ? holder->getComponent<Language>() : nullptr;
}

std::string Language::current() const {
  if (prefs().hasKey(keys::ChosenLanguage)) {
    const int chosen = prefs().getInt(keys::ChosenLanguage);
    // An index from a later version of the game, or an edited store, falls back to the system's.
    if (chosen >= 0 && chosen < kChoiceCount) return std::string(kChoices[chosen]);
  }
  const std::string system = runtime().platform().systemLanguage();
  // Plain "Chinese" is no entry of kChoices, so without this case it would fall through to
  // English.
  if (system == "Chinese") return "ChineseSimplified";
  for (std::string_view choice : kChoices)
    if (choice == system) return system;
  return "English";
}

const StringTable& Language::table() {
  if (!table_) {
    std::string error;
    table_ = StringTable::load(runtime().assets(), error);
    // The game checks its table before the first scene; a test world without one shows keys.
    if (!table_) {
      engine::log(engine::LogLevel::error, error);
      // The empty table is kept, so a failed load is logged once and not tried again at each
      // lookup.
      table_ = StringTable{};
    }
  }
  return *table_;
}

std::string Language::text(std::string_view key) {
  return table().text(current(), key);
}

std::string Language::text(std::string_view key, std::string_view value) {
  return table().text(current(), key, value);
}

void Language::chooseNext() {
  int index = 0;
  const std::string now = current();
  for (int i = 0; i < kChoiceCount; ++i)
    if (kChoices[i] == now) index = i;
  // Wraps round after the last entry: from index 2, (2 + 1) % 3 gives 0, English. With nothing
  // stored the step starts from the system's language, so a first press on a ChineseSimplified
  // system stores 2.
  prefs().setInt(keys::ChosenLanguage, (index + 1) % kChoiceCount);
  ++revision_;
}

IRONWAKE_COMPONENT(Language)

}  // namespace game
