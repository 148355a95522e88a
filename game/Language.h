#pragma once
// The player's language and the game's texts in it: one per scene, on the top-level object named
// "Language". The language is the one chosen in the home menu, stored under "_language"; until
// the player chooses, the system's (or the one given with --lang).
#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"
#include "game/StringTable.h"

namespace game {

namespace keys {
/// int, the language chosen in the home menu: an index of Language::kChoices.
inline constexpr std::string_view ChosenLanguage = "_language";
}  // namespace keys

class Language : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Language>& c);

  /// The languages the game's texts are complete in, in the order the home menu offers them.
  static constexpr std::string_view kChoices[] = {"English", "ChineseSimplified",
                                                  "ChineseTraditional"};

  /// The scene's Language, or nullptr in a scene without one.
  static Language* of(const engine::Component& asking);

  /// One of kChoices: the stored choice, else the system language's closest (plain Chinese is
  /// written in simplified characters; any other language reads English).
  std::string current() const;
  /// The text under `key` in the current language (see StringTable::text).
  std::string text(std::string_view key);
  std::string text(std::string_view key, std::string_view value);
  std::string text(std::string_view key, int value) { return text(key, std::to_string(value)); }

  /// The next of kChoices after the current one becomes the player's choice, stored.
  void chooseNext();
  /// Counts the changes of language, so that texts on screen know when to be written again.
  int revision() const { return revision_; }

 private:
  const StringTable& table();
  std::optional<StringTable> table_;
  int revision_ = 0;
};

}  // namespace game
