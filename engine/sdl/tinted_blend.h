#pragma once
// A row of a resampled (or one-to-one), tinted picture blended onto 32-bit pixels on the CPU.
#include <SDL.h>

namespace engine::sdl {

/// Lays `count` pixels over `target` (32 bits each: alpha or nothing in the top byte, then red,
/// green, blue): pixel x is `source[columns[x]]` (ARGB8888) with each channel scaled by `tint`
/// (v × t / 255, rounded). Blended as SDL 2.26's software renderer blends a picture with an alpha
/// channel on x86-64, to the last bit: a transparent pixel leaves the target as it is, an opaque
/// one replaces it, and between, each channel becomes (s × a >> 8) + (d × (255 − a) >> 8), the
/// alpha (a × 255 >> 8) + (d × (255 − a) >> 8).
void blendTintedRow(Uint32* target, const Uint32* source, const int* columns, int count,
                    SDL_Color tint);
/// The same with pixel x taken from `source[x]`: a run copied one-to-one (a glyph of an atlas).
void blendTintedRun(Uint32* target, const Uint32* source, int count, SDL_Color tint);

}  // namespace engine::sdl
