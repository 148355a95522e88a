#pragma once
// Pictures drawn onto upright or turned rectangles with SDL's copy calls.
#include <SDL.h>

#include "engine/math.h"
#include "engine/sprite.h"

namespace engine::sdl {

/// A rectangle to draw a picture on: `min`..`max` in a y-up space that `toPixels` maps to the
/// screen, the picture mirrored within it by `flipX`/`flipY`, tinted by `tint`.
struct TexturedQuad {
  Vec2 min, max;
  Affine2 toPixels;
  bool flipX = false, flipY = false;
  SDL_Color tint{255, 255, 255, 255};
};

/// Draws `texture` (its `source` part, or all of it) on the quad. Upright quads are plain copies,
/// snapped one-to-one onto whole pixels when the texture is within a pixel of the size they
/// cover, so that rasterised pictures stay crisp; turned or mirrored ones are rotated copies
/// (SDL_RenderCopyExF). Copies rather than triangles, because SDL 2.26's software renderer is
/// both slower at and unreliable with large textured triangles.
void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source, const TexturedQuad& quad);

}  // namespace engine::sdl
