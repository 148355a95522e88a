/*
 * Rasterises each code point once into a surface in memory, packed left to right in rows, and
 * copies that surface to a texture when it has changed. prepare does all the adding; glyph and
 * kerning only look up what it stored, so it has to run first. Metrics stay in pixels, while uv
 * are worked out from the cell on each request because the surface may have grown since.
 * AtlasGlyphs hands out the same numbers scaled to canvas units.
 */
#include "engine/sdl/glyph_atlas.h"

#include <algorithm>

#include "engine/sdl/font_set.h"

namespace engine::sdl {

namespace {
constexpr int kPadding = 1;  // a clear pixel between glyphs, so filtering never bleeds
constexpr int kMaxSide = 4096;
}  // namespace

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, FontSet& fonts, int pixelSize)
    : renderer_(renderer), fonts_(fonts), pixelSize_(pixelSize) {
  if (TTF_Font* f = fonts_.empty() ? nullptr : fonts_.font(0, pixelSize_))
    line_ = {static_cast<float>(TTF_FontAscent(f)), static_cast<float>(TTF_FontDescent(f)),
             static_cast<float>(TTF_FontLineSkip(f))};
  // Small at first, growing in height as glyphs come: a label whose size is animated makes an
  // atlas for each pixel size it passes through, and most of those hold a handful of glyphs.
  const int width = std::clamp(pixelSize_ * 8, 256, 2048);
  // Pixel size 20 starts at 256 × 64, size 100 at 800 × 200.
  const int height = std::clamp(pixelSize_ * 2, 64, 2048);
  pixels_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  // Clear but white, so that linear filtering at a glyph's edge fades the alpha without darkening
  // the colour.
  SDL_FillRect(pixels_.get(), nullptr, 0x00FFFFFF);
}

void GlyphAtlas::prepare(std::u32string_view text) {
  for (char32_t cp : text)
    if (cp != U'\n' && !slots_.contains(cp)) add(cp);
  // The texture is missing on the first call and after a growth; otherwise it is updated only when
  // a glyph was added.
  if (!texture_ || dirty_) {
    if (!texture_) {
      texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, pixels_->w, pixels_->h));
      SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(texture_.get(), nullptr, pixels_->pixels, pixels_->pitch);
    dirty_ = false;
  }
}

void GlyphAtlas::add(char32_t codepoint) {
  Slot& slot = slots_[codepoint];  // also remembers glyphs that draw nothing
  if (fonts_.empty()) return;
  slot.face = fonts_.faceFor(codepoint, pixelSize_);
  TTF_Font* font = fonts_.font(slot.face, pixelSize_);
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  // On failure the empty slot stays in the map, so prepare does not try this code point again.
  if (!font || TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0)
    return;
  // Set before any ink is looked for, so that a space still moves the pen.
  slot.metrics.advance = static_cast<float>(advance);
  SurfacePtr glyph(TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255}));
  if (!glyph || SDL_LockSurface(glyph.get()) != 0) return;
  // SDL_ttf puts the pen at x = -min(0, minX) and the ascent line (or the glyph's top, if
  // higher) at y = 0; the atlas keeps only the ink.
  int left = glyph->w, right = -1, top = glyph->h, bottom = -1;
  for (int y = 0; y < glyph->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(glyph->pixels) +
                                                      y * glyph->pitch);
    // Any alpha above zero counts as ink, which keeps the faint antialiased edges inside the box.
    for (int x = 0; x < glyph->w; ++x)
      if (row[x] >> 24) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  // SDL does not allow a blit from a locked surface, so the lock ends before the copy below.
  SDL_UnlockSurface(glyph.get());
  if (right < left) return;  // a space
  const int w = right - left + 1, h = bottom - top + 1;
  SDL_Rect cell;
  if (!place(w, h, cell)) return;
  SDL_Rect from{left, top, w, h};
  SDL_SetSurfaceBlendMode(glyph.get(), SDL_BLENDMODE_NONE);
  SDL_BlitSurface(glyph.get(), &from, pixels_.get(), &cell);
  // From the surface's rows, counted down, to offsets from the pen on the baseline, counted up.
  // With a top line of 20, ink in rows 5 to 19 spans 0 to 15; with minX of -2, ink from column 0
  // starts at x = -2.
  const float originX = static_cast<float>(std::min(0, minX));
  const float topLine = static_cast<float>(std::max(TTF_FontAscent(font), maxY));
  slot.cell = cell;
  slot.metrics.min = {originX + static_cast<float>(left), topLine - static_cast<float>(bottom + 1)};
  slot.metrics.max = {originX + static_cast<float>(right + 1), topLine - static_cast<float>(top)};
  dirty_ = true;
}

bool GlyphAtlas::place(int w, int h, SDL_Rect& out) {
  if (w + 2 * kPadding > pixels_->w) return false;
  // In a surface 256 wide, a glyph of 10 at pen 250 would end past the edge, so it opens a new row
  // below the tallest glyph of this one.
  if (penX_ + w + kPadding > pixels_->w) {
    penX_ = kPadding;
    penY_ += rowHeight_ + kPadding;
    rowHeight_ = 0;
  }
  while (penY_ + h + kPadding > pixels_->h) {
    if (pixels_->h >= kMaxSide) return false;
    grow();
  }
  out = {penX_, penY_, w, h};
  penX_ += w + kPadding;
  rowHeight_ = std::max(rowHeight_, h);
  return true;
}

void GlyphAtlas::grow() {
  // Twice as tall; the glyphs keep their pixels, so only the uv (computed on request) change,
  // and the texture is made anew at the next prepare.
  SurfacePtr bigger(
      SDL_CreateRGBSurfaceWithFormat(0, pixels_->w, pixels_->h * 2, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(bigger.get(), nullptr, 0x00FFFFFF);
  SDL_SetSurfaceBlendMode(pixels_.get(), SDL_BLENDMODE_NONE);
  // Copied to the same top-left corner, so the cells and the pen position stay valid.
  SDL_BlitSurface(pixels_.get(), nullptr, bigger.get(), nullptr);
  pixels_ = std::move(bigger);
  texture_.reset();
}

GlyphSource::Glyph GlyphAtlas::glyph(char32_t codepoint) const {
  const auto it = slots_.find(codepoint);
  if (it == slots_.end()) return {};
  GlyphSource::Glyph g = it->second.metrics;
  const SDL_Rect& c = it->second.cell;
  const float w = static_cast<float>(pixels_->w), h = static_cast<float>(pixels_->h);
  // A cell at y = 32 has v = 0.5 in a surface 64 high and 0.25 once that has doubled. A glyph
  // without ink has an empty cell, hence zero uv, but keeps its advance.
  g.uvMin = {static_cast<float>(c.x) / w, static_cast<float>(c.y) / h};
  g.uvMax = {static_cast<float>(c.x + c.w) / w, static_cast<float>(c.y + c.h) / h};
  return g;
}

float GlyphAtlas::kerning(char32_t left, char32_t right) const {
  const auto l = slots_.find(left), r = slots_.find(right);
  // A font's kerning table covers only its own glyphs, so pairs from two faces get none.
  if (l == slots_.end() || r == slots_.end() || l->second.face != r->second.face) return 0;
  TTF_Font* font = fonts_.font(l->second.face, pixelSize_);
  return font ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, left, right)) : 0;
}

// The size asked for is ignored, since the atlas has just one. At 2 pixels a unit, an ascent of 30
// pixels becomes 15 units.
GlyphSource::Line AtlasGlyphs::line(float) const {
  const float s = unitsPerPixel_;
  const Line& l = atlas_.line();
  return {l.ascent * s, l.descent * s, l.height * s};
}

GlyphSource::Glyph AtlasGlyphs::glyph(char32_t codepoint, float) const {
  const float s = unitsPerPixel_;
  // Only the quad and the advance are scaled; uv are fractions of the texture and hold at any
  // scale.
  Glyph g = atlas_.glyph(codepoint);
  g.min = g.min * s;
  g.max = g.max * s;
  g.advance *= s;
  return g;
}

float AtlasGlyphs::kerning(char32_t left, char32_t right, float) const {
  return atlas_.kerning(left, right) * unitsPerPixel_;
}

}  // namespace engine::sdl
