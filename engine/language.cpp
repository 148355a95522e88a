#include "engine/language.h"

#include <array>
#include <cctype>
#include <utility>

namespace engine {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Chinese is the one language the game tells apart by script: "Hans"/"Hant" when the locale
// names a script, else the regions that write each one; neither known gives plain "Chinese".
std::string chinese(std::string_view rest) {
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("_-");
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (part == "hans" || part == "cn" || part == "sg") return "ChineseSimplified";
    if (part == "hant" || part == "tw" || part == "hk" || part == "mo") return "ChineseTraditional";
  }
  return "Chinese";
}

}  // namespace

std::string languageFromLocale(std::string_view locale) {
  // "en_US.UTF-8" and "de_DE@euro": the encoding and modifier say nothing about the language.
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::string text = lower(locale);
  const std::size_t cut = text.find_first_of("_-");
  const std::string language = text.substr(0, cut);
  const std::string_view rest =
      cut == std::string::npos ? std::string_view{} : std::string_view(text).substr(cut + 1);
  if (language == "zh") return chinese(rest);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames{{
      {"en", "English"},
      {"fr", "French"},
      {"de", "German"},
      {"ja", "Japanese"},
      {"ko", "Korean"},
      {"es", "Spanish"},
      {"ru", "Russian"},
      {"pt", "Portuguese"},
      {"it", "Italian"},
  }};
  for (const auto& [code, name] : kNames)
    if (code == language) return std::string(name);
  return "Unknown";
}

}  // namespace engine
