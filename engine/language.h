#pragma once
// The player's language, as the game names it, from a system locale.
#include <string>
#include <string_view>

namespace engine {

/// Maps a locale ("zh_CN", "zh-Hant-TW", "en_US.UTF-8", "fr") to the game's language name:
/// "ChineseSimplified", "ChineseTraditional", "Chinese" (no script or region), "English",
/// "French", "German", "Japanese", "Korean", "Spanish", "Russian", "Portuguese", "Italian",
/// or "Unknown". Case does not matter; "_" and "-" both separate the parts.
std::string languageFromLocale(std::string_view locale);

}  // namespace engine
