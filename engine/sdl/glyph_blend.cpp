/*
 * Clips a glyph's rectangle to the frame once, then walks the rows that remain, working out one
 * tint per row and handing that row's pixels to blendTintedRun.
 */
#include "engine/sdl/glyph_blend.h"

#include <algorithm>

#include "engine/sdl/tinted_blend.h"

namespace engine::sdl {

namespace {

// Adding 0.5 before the truncating cast rounds to nearest: 0 to 255 at t = 0.25 gives 63.75,
// stored as 64.
Uint8 between(Uint8 top, Uint8 bottom, float t) {
  return static_cast<Uint8>(static_cast<float>(top) +
                            (static_cast<float>(bottom) - static_cast<float>(top)) * t + 0.5f);
}

}  // namespace

void blendGlyph(SDL_Surface& frame, const SDL_Surface& atlas, const GlyphCopy& glyph) {
  const SDL_Rect& cell = glyph.cell;
  const SDL_Rect& clip = frame.clip_rect;
  const int left = std::max(glyph.at.x, clip.x);
  const int right = std::min(glyph.at.x + cell.w, clip.x + clip.w);
  const int top = std::max(glyph.at.y, clip.y);
  const int bottom = std::min(glyph.at.y + cell.h, clip.y + clip.h);
  if (right <= left || bottom <= top) return;
  const bool oneTint = glyph.top.r == glyph.bottom.r && glyph.top.g == glyph.bottom.g &&
                       glyph.top.b == glyph.bottom.b && glyph.top.a == glyph.bottom.a;
  for (int y = top; y < bottom; ++y) {
    // Counted from the glyph's unclipped top, so clipping shifts neither the atlas row nor the
    // gradient.
    const int row = y - glyph.at.y;
    SDL_Color tint = glyph.top;
    if (!oneTint) {
      const float t = (static_cast<float>(row) + 0.5f) / static_cast<float>(cell.h);
      tint = {between(glyph.top.r, glyph.bottom.r, t), between(glyph.top.g, glyph.bottom.g, t),
              between(glyph.top.b, glyph.bottom.b, t), between(glyph.top.a, glyph.bottom.a, t)};
    }
    // Under a gradient other rows may still show, so only this one is skipped.
    if (tint.a == 0) continue;
    // Pitch is in bytes, so the row step comes before the cast to pixels; left - glyph.at.x then
    // skips columns clipped away.
    const auto* in =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(atlas.pixels) +
                                        static_cast<std::ptrdiff_t>(cell.y + row) * atlas.pitch) +
        cell.x + (left - glyph.at.x);
    auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * frame.pitch) +
                left;
    blendTintedRun(out, in, right - left, tint);
  }
}

}  // namespace engine::sdl
