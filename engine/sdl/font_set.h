#pragma once
// The fonts text is drawn with, found once, opened at each pixel size on first use.
#include <SDL_ttf.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/sdl/sdl_handles.h"

namespace engine {
class Assets;
}

namespace engine::sdl {

/// Font faces in fallback order: the game's own first (the files that assets/fonts/fonts.json
/// lists, a phone's only source), then the system's through fontconfig: 'sans-serif:lang=zh-cn'
/// (WenQuanYi Micro Hei on Debian, which has Latin and CJK) and plain 'sans-serif'. Each glyph
/// comes from the first face that has it. Main thread only; TTF_Init must have been called.
class FontSet {
 public:
  /// Finds the faces; says once on `diagnostics` when there are none (text then draws nothing).
  /// `diagnostics` must outlive the set, which says there once of each face that cannot be read.
  FontSet(const Assets& assets, std::ostream& diagnostics);
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool empty() const { return faces_.empty(); }
  std::size_t faceCount() const { return faces_.size(); }
  /// Where face `face` came from (a path or an asset name).
  const std::string& faceName(std::size_t face) const { return faces_[face].name; }
  /// Face `face` at `pixelSize` pixels per em, opened on first use; nullptr when it cannot be
  /// (a damaged or vanished font file: said once, and that face is not tried again).
  TTF_Font* font(std::size_t face, int pixelSize);
  /// The first face with a glyph for `codepoint` (the first face when none has it).
  std::size_t faceFor(char32_t codepoint, int pixelSize);
  /// Closes every face at `pixelSize` (its atlas is gone).
  void release(int pixelSize);

 private:
  struct Face {
    std::string name;  ///< the asset's name, or the system font's path
    std::string
        bytes;  ///< an asset font's whole file; every size reads it through its own SDL_RWops
    bool onDisk = false;  ///< a system font, read from its file as FreeType needs it
    long index = 0;       ///< face within a collection (.ttc)
    bool unreadable = false;
    std::map<int, FontPtr> sizes;
  };

  std::vector<Face> faces_;
  std::ostream& diagnostics_;
};

}  // namespace engine::sdl
