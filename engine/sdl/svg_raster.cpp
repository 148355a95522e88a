/*
 * Turns SVG text into ARGB8888 pixels in a fixed chain: rasterise, convert, squeeze, cut columns,
 * mirror, then measure the opaque rows. A step that makes a new surface moves it into `argb`, so
 * later steps work from the new width and height. Measuring comes last because squeezing mixes
 * pixels and cutting drops columns, and both can change which rows are opaque. A failed step
 * returns early with `error` set and no pixels.
 */
#include "engine/sdl/svg_raster.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

namespace engine::sdl {

namespace {

// `pitch` counts bytes and may include padding, so the row is found in bytes before the cast to
// pixels.
bool rowOpaque(const SDL_Surface& argb, int y) {
  const auto* row =
      reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb.pixels) + y * argb.pitch);
  return std::all_of(row, row + argb.w, [](Uint32 pixel) { return (pixel >> 24) == 255; });
}

// The longest run of rows without a transparent pixel, as [top, bottom).
std::pair<int, int> opaqueRows(const SDL_Surface& argb) {
  std::pair<int, int> best{0, 0};
  // The extra pass at y == h closes a run that reaches the last row. With rows 1, 2 and 4 of 5
  // opaque, the result is [1, 3); equal runs keep the upper one, and no opaque row gives [0, 0).
  for (int y = 0, start = 0; y <= argb.h; ++y) {
    if (y < argb.h && rowOpaque(argb, y)) continue;
    if (y - start > best.second - best.first) best = {start, y};
    start = y + 1;
  }
  return best;
}

}  // namespace

void mirrorSurface(SDL_Surface& argb) {
  for (int y = 0; y < argb.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(argb.pixels) + y * argb.pitch);
    std::reverse(row, row + argb.w);
  }
}

SvgRaster rasteriseSvg(std::string_view svg, Vec2 pixelSize, float stretch, bool mirrored,
                       PictureSpan span) {
  SvgRaster raster;
  // Negated so that a NaN side fails too.
  if (!(pixelSize.x >= 1 && pixelSize.y >= 1 && pixelSize.x <= kMostRasterSide &&
        pixelSize.y <= kMostRasterSide)) {
    raster.error = "cannot be drawn at " + std::to_string(pixelSize.x) + " x " +
                   std::to_string(pixelSize.y) + " pixels";
    return raster;
  }
  // An empty document has no stream: SDL refuses a memory stream of no bytes.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) {
    raster.error = svg.empty() ? "an empty file" : SDL_GetError();
    return raster;
  }
  // Both sides given: the rasteriser keeps the aspect and fits the smaller scale, which is ours.
  SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, static_cast<int>(std::ceil(pixelSize.x)),
                                         static_cast<int>(std::ceil(pixelSize.y))));
  SDL_RWclose(rw);
  if (!surface) {
    raster.error = IMG_GetError();
    return raster;
  }
  SurfacePtr argb(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) {
    raster.error = SDL_GetError();
    return raster;
  }
  if (stretch != 1) {
    // Only ever shrinks: 100 x 80 becomes 50 x 80 at stretch 2, and 100 x 40 at 0.5.
    const int w =
        static_cast<int>(std::lround(static_cast<float>(argb->w) * std::min(1.0f, 1 / stretch)));
    const int h =
        static_cast<int>(std::lround(static_cast<float>(argb->h) * std::min(1.0f, stretch)));
    SurfacePtr stretched(SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                                        SDL_PIXELFORMAT_ARGB8888));
    if (!stretched || SDL_SoftStretchLinear(argb.get(), nullptr, stretched.get(), nullptr) != 0) {
      raster.error = SDL_GetError();
      return raster;
    }
    argb = std::move(stretched);
  }
  if (!span.whole()) {
    // The clamps keep at least one column: of 1000, a span of 0.25 to 0.5 keeps [250, 500), and
    // one starting at 1 keeps [999, 1000).
    const int left = std::clamp(
        static_cast<int>(std::lround(span.from * static_cast<float>(argb->w))), 0, argb->w - 1);
    const int right = std::clamp(
        static_cast<int>(std::lround(span.to * static_cast<float>(argb->w))), left + 1, argb->w);
    SurfacePtr part(
        SDL_CreateRGBSurfaceWithFormat(0, right - left, argb->h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Rect columns{left, 0, right - left, argb->h};
    // Copies alpha as it is; blending onto the new, transparent surface would darken
    // half-transparent pixels.
    SDL_SetSurfaceBlendMode(argb.get(), SDL_BLENDMODE_NONE);
    if (!part || SDL_BlitSurface(argb.get(), &columns, part.get(), nullptr) != 0) {
      raster.error = SDL_GetError();
      return raster;
    }
    argb = std::move(part);
  }
  // Flipped after the cut, since `span` counts from the unmirrored left edge.
  if (mirrored) mirrorSurface(*argb);
  std::tie(raster.opaqueTop, raster.opaqueBottom) = opaqueRows(*argb);
  raster.opaque = raster.opaqueTop == 0 && raster.opaqueBottom == argb->h;
  raster.argb = std::move(argb);
  return raster;
}

}  // namespace engine::sdl
