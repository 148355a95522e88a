/*
 * Turns JSON text into a map of languages, each a map of texts by key, and looks texts up in it.
 * load() reads the asset and hands it to parse(), and check() runs the same load only for its
 * error. A table comes out whole or not at all, as the first entry of the wrong type ends the
 * parse.
 */
#include "game/StringTable.h"

#include <nlohmann/json.hpp>

#include "engine/assets.h"

namespace game {

namespace {
constexpr std::string_view kFallbackLanguage = "English";
constexpr std::string_view kValueSlot = "{0}";
}  // namespace

std::optional<StringTable> StringTable::parse(std::string_view text, std::string& error) {
  const std::string file(kFile);
  // With exceptions switched off, malformed JSON yields a discarded value, which is no object and
  // so gets the same error as a wrong root.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) {
    error = file + ": expected an object of languages, each an object of texts by key";
    return std::nullopt;
  }
  StringTable table;
  for (const auto& [language, texts] : root.items()) {
    if (!texts.is_object()) {
      error = file + ": " + language + ": expected an object of texts by key";
      return std::nullopt;
    }
    // Created before its keys are read, so a language with no texts is still listed by
    // languages().
    auto& entries = table.languages_[language];
    for (const auto& [key, value] : texts.items()) {
      if (!value.is_string()) {
        error = file + ": " + language + ": " + key + ": expected a text";
        return std::nullopt;
      }
      entries.emplace(key, value.get<std::string>());
    }
  }
  return table;
}

std::optional<StringTable> StringTable::load(const engine::Assets& assets, std::string& error) {
  const auto text = assets.read(kFile);
  if (!text) {
    error = std::string(kFile) + ": not found in the asset folders";
    return std::nullopt;
  }
  return parse(*text, error);
}

std::optional<std::string> StringTable::check(const engine::Assets& assets) {
  std::string error;
  if (load(assets, error)) return std::nullopt;
  return error;
}

std::string StringTable::text(std::string_view language, std::string_view key) const {
  for (std::string_view tried : {language, kFallbackLanguage}) {
    const auto texts = languages_.find(tried);
    if (texts == languages_.end()) continue;
    if (const auto found = texts->second.find(key); found != texts->second.end())
      return found->second;
  }
  return std::string(key);
}

std::string StringTable::text(std::string_view language, std::string_view key,
                              std::string_view value) const {
  std::string out = text(language, key);
  // Only the first slot is filled: "Level {0}" with "7" gives "Level 7", and a text without a slot
  // comes back unchanged.
  if (const std::size_t slot = out.find(kValueSlot); slot != std::string::npos)
    out.replace(slot, kValueSlot.size(), value);
  return out;
}

}  // namespace game
