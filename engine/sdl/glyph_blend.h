#pragma once
// Glyphs of an atlas laid one-to-one onto a frame's 32-bit pixels on the CPU.
#include <SDL.h>

namespace engine::sdl {

/// One glyph of a label: its cell of the atlas, where the cell's top-left pixel lands on the
/// frame, and its tint at the glyph's top and bottom edges (they differ under a text gradient).
struct GlyphCopy {
  SDL_Rect cell{};
  SDL_Point at{};
  SDL_Color top{255, 255, 255, 255}, bottom{255, 255, 255, 255};
};

/// Blends `glyph` from `atlas` (ARGB8888: white, the coverage in alpha) onto `frame` (32 bits a
/// pixel, alpha or nothing in the top byte, then red, green, blue) with blendTintedRun's sums,
/// clipped to the frame's clip rectangle. Each row is tinted with the colour at its centre,
/// interpolated between the two edges' as a triangle's vertex colours are. The frame must be
/// locked where it needs it.
void blendGlyph(SDL_Surface& frame, const SDL_Surface& atlas, const GlyphCopy& glyph);

}  // namespace engine::sdl
