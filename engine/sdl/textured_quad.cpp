#include "engine/sdl/textured_quad.h"

#include <cmath>

namespace engine::sdl {

void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const TexturedQuad& quad) {
  const Affine2& m = quad.toPixels;
  const float w = std::hypot(m.a, m.b) * (quad.max.x - quad.min.x);
  const float h = std::hypot(m.c, m.d) * (quad.max.y - quad.min.y);
  if (!(w > 0.5f && h > 0.5f)) return;
  const Vec2 centre = m.apply((quad.min + quad.max) * 0.5f);
  // The screen's y points down, so an unmirrored map has a negative determinant; a positive one
  // mirrors the picture vertically (a mirrored x shows up as half a turn on top of that).
  bool flipY = quad.flipY != (m.a * m.d - m.b * m.c > 0);
  double degrees = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979323846;
  bool flipX = quad.flipX;
  if (std::fabs(std::fabs(degrees) - 180.0) < 1e-3) {
    degrees = 0;  // half a turn is both mirrors: keep the copy upright
    flipX = !flipX;
    flipY = !flipY;
  }
  SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
  SDL_SetTextureColorMod(texture, quad.tint.r, quad.tint.g, quad.tint.b);
  SDL_SetTextureAlphaMod(texture, quad.tint.a);
  const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  if (std::fabs(degrees) < 1e-3) {
    int tw = 0, th = 0;
    if (source) tw = source->w, th = source->h;
    else SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    if (std::fabs(static_cast<float>(tw) - w) <= 1.5f && std::fabs(static_cast<float>(th) - h) <= 1.5f) {
      dst = {std::round(centre.x - static_cast<float>(tw) * 0.5f), std::round(centre.y - static_cast<float>(th) * 0.5f),
             static_cast<float>(tw), static_cast<float>(th)};
    }
    if (!flip) {
      SDL_RenderCopyF(renderer, texture, source, &dst);
      return;
    }
  }
  SDL_RenderCopyExF(renderer, texture, source, &dst, degrees, nullptr, static_cast<SDL_RendererFlip>(flip));
}

}  // namespace engine::sdl
