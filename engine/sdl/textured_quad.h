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
  /// The picture has no transparent pixel: with an opaque tint it is copied without blending.
  bool opaque = false;
  /// Texture rows `opaqueTop` up to `opaqueBottom` have no transparent pixel: an upright
  /// one-to-one copy with an opaque tint copies them without blending.
  int opaqueTop = 0, opaqueBottom = 0;
};

/// Draws `texture` (its `source` part, or all of it) on the quad. Upright quads are plain copies,
/// snapped one-to-one onto whole pixels when the texture is within a pixel of the size they
/// cover, so that rasterised pictures stay crisp; turned or mirrored ones are rotated copies
/// (SDL_RenderCopyExF), unfiltered on the `softwareRenderer`. Copies rather than triangles,
/// because SDL 2.26's software renderer is both slower at and unreliable with large textured
/// triangles (it crashes on some).
/// Where a quad lands on screen: its centre and size in pixels, its turn (degrees clockwise on
/// screen, 0 for upright) and the mirrors that remain once half turns are folded into them.
struct QuadPlacement {
  Vec2 centre, size;
  double degrees = 0;
  bool flipX = false, flipY = false;
};
QuadPlacement placeQuad(const TexturedQuad& quad);

/// Whether `renderer` draws on the CPU (SDL's software renderer).
bool isSoftware(SDL_Renderer* renderer);

void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* source,
                      const TexturedQuad& quad, bool softwareRenderer);

}  // namespace engine::sdl
