#pragma once
// Glyphs drawn into one texture per pixel size, and the glyph source that reads it.
#include <SDL.h>

#include <string_view>
#include <unordered_map>

#include "engine/sdl/sdl_handles.h"
#include "engine/ui.h"

namespace engine::sdl {

class FontSet;

/// The glyphs of one pixel size drawn so far, packed in rows into one texture: white, with the
/// coverage in alpha, so that vertex colours tint them. Grows (and re-uploads) when full.
/// Belongs to one renderer; main thread only.
class GlyphAtlas {
 public:
  GlyphAtlas(SDL_Renderer* renderer, FontSet& fonts, int pixelSize);

  /// Draws every code point of `text` not yet in the atlas. Call before building a mesh, so that
  /// no glyph moves while the mesh reads it.
  void prepare(std::u32string_view text);
  SDL_Texture* texture() const { return texture_.get(); }
  /// The texture's pixels (ARGB8888), for drawing glyphs on the CPU; valid until the next prepare.
  const SDL_Surface& pixels() const { return *pixels_; }
  int pixelSize() const { return pixelSize_; }
  /// Line metrics in pixels.
  const GlyphSource::Line& line() const { return line_; }
  /// A prepared glyph in pixels (quad and advance) with its uv; a zero quad when not prepared.
  GlyphSource::Glyph glyph(char32_t codepoint) const;
  /// Kerning in pixels between two prepared glyphs of the same face.
  float kerning(char32_t left, char32_t right) const;

 private:
  struct Slot {
    SDL_Rect cell{};             ///< where the glyph's ink lies in the atlas surface
    GlyphSource::Glyph metrics;  ///< pixels; uv filled in from `cell` when asked
    std::size_t face = 0;
  };
  void add(char32_t codepoint);
  bool place(int w, int h, SDL_Rect& out);
  void grow();

  SDL_Renderer* renderer_;
  FontSet& fonts_;
  int pixelSize_;
  GlyphSource::Line line_;
  SurfacePtr pixels_;
  TexturePtr texture_;
  std::unordered_map<char32_t, Slot> slots_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool dirty_ = false;
};

/// A GlyphSource over an atlas chosen for one label: the atlas's pixel metrics in the canvas units
/// of a canvas drawn at `pixelsPerUnit`, so that each glyph covers exactly its atlas pixels
/// (the font size asked is the atlas's, rounded to whole pixels).
class AtlasGlyphs final : public GlyphSource {
 public:
  AtlasGlyphs(const GlyphAtlas& atlas, float pixelsPerUnit)
      : atlas_(atlas), unitsPerPixel_(1 / pixelsPerUnit) {}
  Line line(float fontSize) const override;
  Glyph glyph(char32_t codepoint, float fontSize) const override;
  float kerning(char32_t left, char32_t right, float fontSize) const override;

 private:
  const GlyphAtlas& atlas_;
  float unitsPerPixel_;
};

}  // namespace engine::sdl
