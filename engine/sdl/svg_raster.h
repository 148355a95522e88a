#pragma once
// An SVG document rasterised on the CPU into pixels ready for a texture. Safe on any thread.
#include <SDL.h>

#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/sdl/sdl_handles.h"

namespace engine::sdl {

/// Pixels of a rasterised picture in the frame's format (ARGB8888), and which of its rows are
/// fully opaque (they can be copied without blending, several times faster on the CPU).
struct SvgRaster {
  SurfacePtr argb;  ///< null when the document could not be read
  bool opaque = false;
  int opaqueTop = 0, opaqueBottom = 0;  ///< the longest run of opaque rows, [top, bottom)
  std::string error;                    ///< why there are no pixels
};

/// The largest side, in pixels, that a picture is rasterised at (beyond any texture).
inline constexpr float kMostRasterSide = 16384;

/// A part of a picture's width, as fractions of it from its left edge: what of a picture wider
/// than the screen lands on it (a backdrop).
struct PictureSpan {
  float from = 0, to = 1;
  bool whole() const { return from <= 0 && to >= 1; }
  bool operator==(const PictureSpan&) const = default;
};

/// Rasterises `svg` to `pixelSize` (which keeps the document's aspect); a `stretch` other than 1
/// (vertical over horizontal scale) then squeezes the side with the smaller scale, so that a
/// stretched picture is copied one-to-one. Only the columns of `span` are kept (the pixels of the
/// rest go at once), and `mirrored` then flips them left to right. An empty or unreadable
/// document, or a size below 1 or beyond kMostRasterSide, gives no pixels and an error.
SvgRaster rasteriseSvg(std::string_view svg, Vec2 pixelSize, float stretch, bool mirrored,
                       PictureSpan span = {});

/// Flips `argb` (32 bits a pixel) left to right in place.
void mirrorSurface(SDL_Surface& argb);

}  // namespace engine::sdl
