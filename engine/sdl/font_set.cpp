/*
 * Gathers font faces into one ordered list and opens them lazily per pixel size. The constructor
 * takes the manifest's fonts first, then appends what fontconfig matches, so a face's index is
 * also its fallback rank. Glyph lookup walks that list through font(), which caches each opened
 * size in its face until release() drops it.
 */
#include "engine/sdl/font_set.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/assets.h"

#ifdef IRONWAKE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace engine::sdl {

namespace {

struct FoundFile {
  std::string path;
  long index = 0;
};

#ifdef IRONWAKE_HAVE_FONTCONFIG
// The best system font for each pattern, through fontconfig's own configuration. A private
// configuration is loaded and dropped, so nothing of fontconfig's stays behind.
std::vector<FoundFile> systemFonts() {
  std::vector<FoundFile> found;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return found;
  for (const char* query : {"sans-serif:lang=zh-cn", "sans-serif"}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
    if (!pattern) continue;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      // `file` points into `match`, so the path must be copied into `found` before the pattern is
      // destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found.push_back({reinterpret_cast<const char*>(file), index});
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}
#else
std::vector<FoundFile> systemFonts() {
  return {};
}
#endif

}  // namespace

FontSet::FontSet(const Assets& assets, std::ostream& diagnostics) : diagnostics_(diagnostics) {
  if (const auto manifest = assets.read("fonts/fonts.json")) {
    // With exceptions off, malformed JSON gives a discarded value, which is no array: it is
    // reported once and the loop below runs over nothing.
    const nlohmann::json list = nlohmann::json::parse(*manifest, nullptr, false);
    if (!list.is_array()) diagnostics << "fonts/fonts.json: expected a list of font file names\n";
    for (const auto& item : list.is_array() ? list : nlohmann::json::array()) {
      const std::string file = item.is_string() ? "fonts/" + item.get<std::string>() : "";
      auto bytes = file.empty() ? std::nullopt : assets.read(file);
      if (!bytes) {
        diagnostics << "fonts/fonts.json: cannot read " << item.dump() << "\n";
        continue;
      }
      Face face;
      face.name = file;
      face.bytes = std::move(*bytes);
      if (!face.bytes.empty()) faces_.push_back(std::move(face));
    }
  }
  for (const FoundFile& f : systemFonts()) {
    bool known = false;
    // Both queries can match one file: two manifest fonts and the same match twice make three
    // faces, not four. The index counts too, since a collection holds several faces under one
    // path.
    for (const Face& face : faces_) known = known || (face.name == f.path && face.index == f.index);
    if (known) continue;
    // Not read into memory: a CJK font is megabytes, most of it glyphs never drawn.
    Face face;
    face.name = f.path;
    face.onDisk = true;
    face.index = f.index;
    faces_.push_back(std::move(face));
  }
  if (faces_.empty())
    diagnostics
        << "no fonts found (neither assets/fonts/fonts.json nor fontconfig): text is not drawn\n";
}

TTF_Font* FontSet::font(std::size_t face, int pixelSize) {
  Face& f = faces_[face];
  if (f.unreadable) return nullptr;
  auto it = f.sizes.find(pixelSize);
  if (it == f.sizes.end()) {
    SDL_RWops* rw = f.onDisk ? SDL_RWFromFile(f.name.c_str(), "rb")
                             : SDL_RWFromConstMem(f.bytes.data(), static_cast<int>(f.bytes.size()));
    // The 1 hands `rw` to SDL_ttf, which closes it even when opening fails. An asset font keeps
    // reading from `bytes`, so those must stay put while any size is open.
    FontPtr opened(rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, f.index) : nullptr);
    if (!opened) {
      diagnostics_ << "font unreadable: " << f.name << ": " << SDL_GetError()
                   << "; its text is not drawn\n";
      // One failed size rules the face out at every size, those already open included.
      f.unreadable = true;
      return nullptr;
    }
    it = f.sizes.emplace(pixelSize, std::move(opened)).first;
  }
  return it->second.get();
}

// Opens each face it passes at `pixelSize`. An empty set also yields 0, which font() must not be
// given.
std::size_t FontSet::faceFor(char32_t codepoint, int pixelSize) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (TTF_Font* f = font(i, pixelSize); f && TTF_GlyphIsProvided32(f, codepoint)) return i;
  return 0;
}

// Pointers font() returned for this size dangle afterwards; the next request opens the face anew.
void FontSet::release(int pixelSize) {
  for (Face& f : faces_) f.sizes.erase(pixelSize);
}

}  // namespace engine::sdl
