// The game's own font: it holds every character its texts use, and text shows with it alone.
// Text is drawn with FONTCONFIG_FILE naming a configuration without fonts, as on a phone, where
// there is no fontconfig.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/font_set.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"
#include "temp_folder.h"

namespace {

const std::filesystem::path kFont =
    std::filesystem::path(IRONWAKE_GENERATED_ASSETS) / "fonts/ironwake-sans.ttf";

// An unreadable file gives an empty text without a failure of its own; for a data file the JSON
// parse then reports it.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Code points of UTF-8 text; the data files are checked to be UTF-8 by their loader.
std::u32string decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow. For "杀" (E6 9D 80) that is two; the mask 0x3F >>
    // 2 keeps the low four bits, 6, and each further byte adds six: 0x6, 0x19D, 0x6740.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    // The second condition keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

// The reverse of decode, used to show missing characters in the failure message. "×" is 0xD7: its
// top bits, 3, give C3 and its low six, 0x17, give 97.
std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits, enough for code points up to 0xFFFF; the branch below adds
    // a fourth byte for those above.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void collect(const nlohmann::json& value, const std::string& where,
             std::map<char32_t, std::string>& seen) {
  // emplace leaves an existing entry alone, so each character keeps the first place it was found
  // in.
  auto note = [&](const std::string& text) {
    for (char32_t c : decode(text)) seen.emplace(c, where);
  };
  if (value.is_string()) note(value.get<std::string>());
  // The is_structured test is what ends the recursion. This library's iterators treat a plain
  // value as a sequence holding itself, so a string or number would otherwise be collected again
  // without end. Object keys are noted as well as values.
  for (auto it = value.begin(); value.is_structured() && it != value.end(); ++it) {
    if (value.is_object()) note(it.key());
    collect(*it, where, seen);
  }
}

// Every character of every string in the data files, and the non-ASCII characters of the
// captions the game's code sets itself, with a file that uses each.
std::map<char32_t, std::string> charactersOfTheTexts() {
  std::map<char32_t, std::string> seen;
  const std::filesystem::path assets(IRONWAKE_SOURCE_ASSETS);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".json") continue;
    // With exceptions turned off, a damaged file gives a discarded value. The next line reports it
    // by name, collect finds nothing in it, and the remaining files are still read.
    const auto data = nlohmann::json::parse(readFile(entry.path()), nullptr, false);
    EXPECT_FALSE(data.is_discarded()) << entry.path();
    collect(data, entry.path().lexically_relative(assets).string(), seen);
  }
  // Matches a quoted C++ literal, taking a backslash and the character after it as a pair, so an
  // escaped quote doesn't end it. A literal can't run over a line break, which keeps a stray quote
  // from pairing with one further down.
  const std::regex literal(R"("(?:[^"\\\n]|\\.)*")");
  for (const auto& entry : std::filesystem::directory_iterator(assets.parent_path() / "game")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string source = readFile(entry.path());
    for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it)
      for (char32_t c : decode(it->str()))
        if (c > 0x7F) seen.emplace(c, "game/" + entry.path().filename().string());
  }
  // A loop over a string literal also visits its closing zero, which is why U'\0' is erased
  // afterwards. Line breaks and tabs go too, as they need no glyph.
  for (char32_t c : U"0123456789+-x×:/%.") seen.emplace(c, "numbers the game writes");
  seen.erase(U'\0');
  for (char32_t c : U"\n\r\t") seen.erase(c);
  return seen;
}

// Declared before the font in the test, so it is destroyed after it: the font must be closed
// before TTF_Quit. TTF_Quit is called only if the start succeeded.
struct TtfLibrary {
  TtfLibrary() { ok = TTF_Init() == 0; }
  ~TtfLibrary() {
    if (ok) TTF_Quit();
  }
  bool ok = false;
};

TEST(GameFont, HoldsEveryCharacterOfTheGamesTexts) {
  TtfLibrary ttf;
  ASSERT_TRUE(ttf.ok) << TTF_GetError();
  std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)> font(TTF_OpenFont(kFont.string().c_str(), 20),
                                                           &TTF_CloseFont);
  ASSERT_TRUE(font) << kFont << ": " << TTF_GetError();
  const auto characters = charactersOfTheTexts();
  // A floor for the collection itself: if the folders were read wrongly and gave few characters,
  // finding no gaps would prove little.
  EXPECT_GT(characters.size(), 90u);
  // Gathers every gap before failing, so one run names them all, each with a place that uses it.
  std::string missing;
  for (const auto& [c, where] : characters)
    if (!TTF_GlyphIsProvided32(font.get(), c)) missing += "\n  \"" + encode(c) + "\" from " + where;
  EXPECT_TRUE(missing.empty()) << "characters without a glyph in " << kFont << ":" << missing;
}

TEST(GameFont, TextShowsWithNoSystemFont) {
  ::setenv("FONTCONFIG_FILE", IRONWAKE_NO_FONTS_CONF, 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  engine::SdlPlatformOptions options;
  options.offscreen = true;
  options.width = 320;
  options.height = 180;
  std::ostringstream diagnostics;
  auto platform = engine::SdlPlatform::create(options, diagnostics);
  ASSERT_TRUE(platform) << diagnostics.str();
  engine::Preferences prefs;
  engine::RuntimeOptions runtimeOptions;
  runtimeOptions.assetRoots = {IRONWAKE_GENERATED_ASSETS};
  engine::Runtime runtime(runtimeOptions, *platform, prefs);

  // Only the game's own face: the configuration names no system font.
  std::ostringstream said;
  const engine::sdl::FontSet fonts(runtime.assets(), said);
  // Exactly one face must be loaded; with a second one, the picture below could show text that the
  // game's font didn't draw.
  ASSERT_EQ(fonts.faceCount(), 1u) << said.str();
  EXPECT_EQ(fonts.faceName(0), "fonts/ironwake-sans.ttf");

  auto& camera = runtime.scene().createObject("Camera").addComponent<engine::Camera>();
  camera.background = {0, 0, 0, 1};
  auto& canvas = runtime.scene().createObject("Overlay");
  canvas.addComponent<engine::Canvas>();
  auto& label = runtime.scene().createObject("Label");
  label.setParent(&canvas, false);
  label.addComponent<engine::UiRect>().size = {300, 60};
  auto& text = label.addComponent<engine::TextLabel>();
  // Mixes Chinese and Latin, so each half of the picture tests a different part of the font.
  text.text = "杀敌数：12 Iron";
  text.fontSize = 40;
  runtime.frame(1.0 / 60);
  const testing_support::TempFolder folder;
  const auto png = folder / "shot.png";
  ASSERT_TRUE(platform->saveScreenshot(png)) << diagnostics.str();
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(png.string().c_str()),
                                                                  &SDL_FreeSurface);
  ASSERT_TRUE(loaded) << IMG_GetError();
  // The loaded picture may have another pixel layout. Converting it to 32 bits a pixel is what
  // allows the reads as Uint32 below.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(
      SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
  // White glyphs on black, on both halves of the label: the CJK caption and the Latin word.
  int left = 0, right = 0;
  // The scan covers a 300 by 60 box in the middle of the 320 by 180 picture: (180 - 60) / 2 = 60
  // rows down and (320 - 300) / 2 = 10 columns in.
  for (int y = 60; y < 120; ++y)
    for (int x = 10; x < 310; ++x) {
      // The pitch is the length of a row in bytes, so it is divided by 4 to step in pixels. Bits 8
      // to 15 are green, enough to tell white from black.
      const Uint32 p = static_cast<const Uint32*>(shot->pixels)[y * shot->pitch / 4 + x];
      if (((p >> 8) & 255) > 160) (x < 160 ? left : right) += 1;
    }
  // The halves are counted apart, so a missing Chinese glyph can't be made up for by the Latin
  // word. The floors are well under the 9000 pixels of each half, as glyphs cover only part of it.
  EXPECT_GT(left, 150) << diagnostics.str();
  EXPECT_GT(right, 100) << diagnostics.str();
}

}  // namespace
