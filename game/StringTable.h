#pragma once
// The game's texts by language and key, read from assets/text/strings.json:
//   {"English": {"pause.title": "Paused", ...}, "ChineseSimplified": {...}, ...}
// A text may hold "{0}", which text() replaces by a value ("Level {0}").
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Assets;
}

namespace game {

class StringTable {
 public:
  /// The asset path of the game's table.
  static constexpr std::string_view kFile = "text/strings.json";

  /// Reads a table from the file's text; on bad data nothing, with `error` naming the file, the
  /// language and the key at fault.
  static std::optional<StringTable> parse(std::string_view text, std::string& error);
  /// Reads the game's table from the asset folders: the table, or nothing with `error` set.
  static std::optional<StringTable> load(const engine::Assets& assets, std::string& error);
  /// Whether the game's table reads: nothing, or the error.
  static std::optional<std::string> check(const engine::Assets& assets);

  /// The text under `key` in `language`; English where that language lacks it; the key itself
  /// where English lacks it too, so that a missing text shows rather than a blank.
  std::string text(std::string_view language, std::string_view key) const;
  /// The same with "{0}" replaced by `value`.
  std::string text(std::string_view language, std::string_view key, std::string_view value) const;

  /// The languages the table has, and the keys of one of them (for checks of completeness).
  const std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>&
  languages() const {
    return languages_;
  }

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> languages_;
};

}  // namespace game
