#include "engine/sdl/textured_quad.h"

#include <cmath>

namespace engine::sdl {

bool isSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

QuadPlacement placeQuad(const TexturedQuad& quad) {
  const Affine2& m = quad.toPixels;
  QuadPlacement p;
  p.size = {std::hypot(m.a, m.b) * (quad.max.x - quad.min.x),
            std::hypot(m.c, m.d) * (quad.max.y - quad.min.y)};
  p.centre = m.apply((quad.min + quad.max) * 0.5f);
  // The screen's y points down, so an unmirrored map has a negative determinant; a positive one
  // mirrors the picture vertically (a mirrored x shows up as half a turn on top of that).
  p.flipX = quad.flipX;
  p.flipY = quad.flipY != (m.a * m.d - m.b * m.c > 0);
  p.degrees = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979323846;
  if (std::fabs(std::fabs(p.degrees) - 180.0) < 1e-3) {
    p.degrees = 0;  // half a turn is both mirrors: keep the copy upright
    p.flipX = !p.flipX;
    p.flipY = !p.flipY;
  }
  if (std::fabs(p.degrees) < 1e-3) p.degrees = 0;
  return p;
}

namespace {
// A one-to-one copy of a picture with soft top and bottom edges: blending costs the software
// renderer several times a plain copy, so only the rows with transparent pixels are blended.
void copyInBands(SDL_Renderer* renderer, SDL_Texture* texture, const TexturedQuad& quad,
                 const SDL_FRect& dst) {
  const int rows = static_cast<int>(dst.h);
  const int bands[4] = {0, quad.opaqueTop, quad.opaqueBottom, rows};
  for (int band = 0; band < 3; ++band) {
    const int top = bands[band], bottom = bands[band + 1];
    if (bottom <= top) continue;
    const SDL_Rect from{0, top, static_cast<int>(dst.w), bottom - top};
    const SDL_FRect to{dst.x, dst.y + static_cast<float>(top), dst.w,
                       static_cast<float>(bottom - top)};
    SDL_SetTextureBlendMode(texture, band == 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopyF(renderer, texture, &from, &to);
  }
}
}  // namespace

void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                      const TexturedQuad& quad, bool softwareRenderer) {
  // A fully transparent tint leaves the frame as it is (faded explosions, a blast not yet lit),
  // and a blended copy would still read and write every pixel under it.
  if (quad.tint.a == 0) return;
  const QuadPlacement p = placeQuad(quad);
  if (!(p.size.x > 0.5f && p.size.y > 0.5f)) return;
  SDL_FRect dst{p.centre.x - p.size.x * 0.5f, p.centre.y - p.size.y * 0.5f, p.size.x, p.size.y};
  SDL_SetTextureBlendMode(
      texture, quad.opaque && quad.tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(texture, quad.tint.r, quad.tint.g, quad.tint.b);
  SDL_SetTextureAlphaMod(texture, quad.tint.a);
  const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
  bool oneToOne = false;
  if (p.degrees == 0) {
    int tw = 0, th = 0;
    if (source)
      tw = source->w, th = source->h;
    else
      SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (std::fabs(static_cast<float>(tw) - p.size.x) <= 1.5f &&
        std::fabs(static_cast<float>(th) - p.size.y) <= 1.5f) {
      dst = {std::round(p.centre.x - static_cast<float>(tw) * 0.5f),
             std::round(p.centre.y - static_cast<float>(th) * 0.5f), static_cast<float>(tw),
             static_cast<float>(th)};
      oneToOne = true;
    }
    if (!flip && oneToOne && !source && quad.tint.a == 255 && !quad.opaque &&
        quad.opaqueBottom - quad.opaqueTop > 0) {
      copyInBands(renderer, texture, quad, dst);
      return;
    }
    if (!flip) {
      SDL_RenderCopyF(renderer, texture, source, &dst);
      return;
    }
  }
  // The software renderer turns and mirrors through a scratch surface, filtering every pixel
  // when the texture asks for linear scaling: a plain mirror one-to-one loses nothing without
  // the filter, and a turn there is worth its jagged edges (about a millisecond per frame of a
  // busy sea). GPU renderers filter for free.
  if (!softwareRenderer) {
    SDL_RenderCopyExF(renderer, texture, source, &dst, p.degrees, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
    return;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_RenderCopyExF(renderer, texture, source, &dst, p.degrees, nullptr,
                    static_cast<SDL_RendererFlip>(flip));
  // A batching renderer (a window's) reads the scale mode when it runs the copy, not when it is
  // queued: the copy runs first.
  SDL_RenderFlush(renderer);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

}  // namespace engine::sdl
