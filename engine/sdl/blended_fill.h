#pragma once
// A plain colour blended over a rectangle of a 32-bit frame on the CPU.
#include <SDL.h>

#include <cstdint>

namespace engine::sdl {

/// Blends `colour` over `rect` (cut to the frame) of `frame`, a 32-bit ARGB8888 or RGB888
/// surface, locked or not needing it, with SDL 2.26's own sums for a blended fill, to the bit:
/// each channel becomes d × (255 − a) / 255 + c × a / 255 (each quotient rounded down), the
/// alpha d × (255 − a) / 255 + a; an RGB888 frame's top byte is left 0 as SDL leaves it. SDL does
/// one pixel at a time; this, eight channels at a time.
void blendFill(SDL_Surface& frame, const SDL_Rect& rect, SDL_Color colour);
/// blendFill's sums for one colour on one pixel format, lane by lane in the frame's byte order
/// (0xAARRGGBB in memory): a byte d becomes (d × keep / 255 + add[lane]) & mask[lane], each
/// quotient rounded down.
struct FillLanes {
  std::uint16_t keep = 255;
  std::uint16_t add[4] = {}, mask[4] = {};
};
FillLanes fillLanes(const SDL_PixelFormat& format, SDL_Color colour);
/// The pixels SDL 2.26's software renderer fills for `rect`: its corner and size cut to whole
/// pixels towards zero, at least one pixel each way.
SDL_Rect filledPixels(const SDL_FRect& rect);
/// Blends `colour` over `rect` of `frame`, the surface `renderer` draws on, once what it has
/// queued is drawn, when that is worth it: a frame of those formats and a rectangle of 48 × 48
/// pixels or more. False leaves the fill to the renderer.
bool blendFillInto(SDL_Renderer* renderer, SDL_Surface* frame, const SDL_FRect& rect,
                   SDL_Color colour);

}  // namespace engine::sdl
