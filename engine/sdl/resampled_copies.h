#pragma once
// Large pictures drawn scaled or tinted on the software renderer, resampled on the CPU first.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/platform.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/textured_quad.h"

namespace engine::sdl {

/// SDL 2.26's software renderer blends a scaled copy at about three times the cost of a
/// one-to-one one, and an alpha- or colour-tinted copy at two to three times again: a growing,
/// fading nuclear blast a thousand pixels across would take a whole frame. Instead, the part of
/// such a picture that lands on the screen is resampled (nearest pixel) into a texture of exactly
/// that size with the tint baked into its pixels, and that texture is copied one-to-one without
/// modulation. A texture is kept per picture drawn this way and remade only when the picture, its
/// place, size or tint changes. When the frame's own pixels are at hand (a software window's
/// surface), the picture is resampled, tinted and blended straight into them in one pass instead,
/// at a fraction of the cost of the copy alone. Belongs to one software renderer; main thread
/// only.
class ResampledCopies {
 public:
  explicit ResampledCopies(SDL_Renderer* renderer) : renderer_(renderer) {}

  /// Draws `quad` from `pixels` (the picture's own ARGB8888 pixels, which its texture was made
  /// from) onto a `screen`-sized target when this way is the cheaper one, and says whether it
  /// did; false leaves the drawing to drawTexturedQuad.
  /// `sweep` below 1 draws only the part a clockwise sweep from twelve o'clock through that part
  /// of a turn covers (a radial fill), and only straight into the target (else false).
  bool draw(const SDL_Surface& pixels, const TexturedQuad& quad, ScreenSize screen,
            float sweep = 1);
  /// The part of the screen that draw() would fill with `pixels`' own opaque rows, copied as they
  /// are, for `quad`: empty unless it is an upright, unmirrored, untinted one-to-one copy straight
  /// into the target.
  SDL_Rect opaqueRows(const SDL_Surface& pixels, const TexturedQuad& quad, ScreenSize screen) const;
  /// The pixels the renderer draws on this frame, when they may be written directly (32 bits a
  /// pixel, alpha or nothing in the top byte, then red, green, blue); null draws through
  /// textures. Set before the frame's first draw; valid until endFrame.
  void setTarget(SDL_Surface* pixels) { target_ = pixels; }
  /// The target set, when its pixels may be written directly for a `screen`-sized frame; else
  /// null. Whoever writes them flushes SDL's queue first.
  SDL_Surface* writableTarget(ScreenSize screen) const;
  /// Those pixels, or null.
  SDL_Surface* target() const { return target_; }
  /// Frame end: frees the textures no draw used this frame.
  void endFrame();

 private:
  struct Copy {
    const SDL_Surface* from = nullptr;  ///< compared, never read once its frame is over
    const void* fromPixels = nullptr;
    SDL_Rect visible{};  ///< on the screen
    SDL_FRect placed{};  ///< the whole picture's rectangle on the screen
    SDL_Color tint{};
    bool flipX = false, flipY = false;
    TexturePtr texture;  ///< `visible`'s size, streaming
    int textureW = 0, textureH = 0;
    bool usedThisFrame = false;
  };
  void resample(Copy& copy);
  /// Draws `visible` of `from`, placed at `placed`, tinted as `quad`, straight into the target's
  /// pixels. `sameColumns`: one-to-one and unmirrored, each row a run of the picture's own.
  void blendIntoTarget(const SDL_Surface& from, const SDL_Rect& visible, const SDL_FRect& placed,
                       const TexturedQuad& quad, bool sameColumns, bool flipX, bool flipY,
                       float sweep);

  SDL_Renderer* renderer_;
  SDL_Surface* target_ = nullptr;
  std::vector<Copy> copies_;
  std::vector<int> columns_;  // scratch: the source column of each target column
};

}  // namespace engine::sdl
