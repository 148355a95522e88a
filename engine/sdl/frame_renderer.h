#pragma once
// One frame of the scene: the camera's background, the sprites, then the UI canvases.
#include <SDL.h>

#include <iosfwd>
#include <vector>

#include "engine/platform.h"
#include "engine/sdl/picture_cache.h"
#include "engine/sdl/resampled_copies.h"
#include "engine/sdl/textured_quad.h"
#include "engine/sdl/ui_painter.h"

namespace engine {
class Camera;
class UiLayout;
class Runtime;
class SpriteRenderer;
}  // namespace engine

namespace engine::sdl {

/// Draws a runtime's scene onto a frame texture (the current render target). Sprites go through
/// the first live Camera, in Renderer order; world-space and then screen-space canvases follow.
/// Inactive objects and disabled renderers draw nothing. Belongs to one renderer.
class FrameRenderer {
 public:
  /// `rasteriseAside`: pictures are rasterised on a thread of their own (see PictureCache).
  FrameRenderer(SDL_Renderer* renderer, std::ostream& diagnostics, bool rasteriseAside = false);

  /// Draws the frame into `frame`, which is `screen` pixels and the current render target (or
  /// nullptr when the target is the renderer's own, a software window's surface). `ownPixels`:
  /// that surface, when the software renderer draws on it and it may be written directly.
  void draw(Runtime& runtime, SDL_Texture* frame, ScreenSize screen,
            SDL_Surface* ownPixels = nullptr);
  /// Whether the frame drawn now would read back what it has drawn (a background blur), and so
  /// needs a `frame` texture to draw on.
  static bool readsBack(Runtime& runtime, ScreenSize screen);
  /// How many sprites the last frame drew (for tests and benchmarks).
  int spritesDrawn() const { return spritesDrawn_; }
  const PictureCache& pictures() const { return pictures_; }

 private:
  struct Queued {
    const SpriteRenderer* sprite;
    float depth;
  };
  // A sprite's quad on the screen, the pixel size its picture is wanted at, whether it is drawn
  // from the mirrored picture, and the part of the picture's width it draws (the quad is cut to
  // it).
  struct SpriteQuad {
    TexturedQuad quad;
    Vec2 pixels;
    bool mirrored = false;
    PictureSpan span;
  };
  /// A frame whose blur stands for a scene standing still, drawn from the blur's kept picture
  /// (engine/blur_keeping.h); false when it must be drawn whole.
  bool drawKeptBlur(Runtime& runtime, const UiLayout& layout, SDL_Texture* frame,
                    ScreenSize screen);
  /// Fills the queue with the live sprites the camera sees, in scene order.
  void collectInView(Runtime& runtime, const Camera& camera, ScreenSize screen);
  /// Fills the queue with the live sprites the camera sees, back to front.
  void sortInView(Runtime& runtime, const Camera& camera, ScreenSize screen);
  /// Clears the frame to the draw colour where no large sprite of the queue copies opaque rows of
  /// its own, which overwrite whatever was drawn before them.
  void clearUncovered(Runtime& runtime, const Affine2& toPixels, ScreenSize screen);
  /// Readies the pictures of the sprites in view until the cache's count reaches `stopAt`.
  void warmSprites(Runtime& runtime, const Camera& camera, ScreenSize screen, int stopAt);
  SpriteQuad spriteQuad(const SpriteRenderer& sprite, const Affine2& worldToPixels,
                        ScreenSize screen) const;
  /// The quad to draw `s` by from `picture`'s kept pixels.
  static TexturedQuad fromPixels(const SpriteQuad& s, const Picture& picture);
  void drawSprite(Runtime& runtime, const SpriteRenderer& sprite, const Affine2& worldToPixels,
                  ScreenSize screen);

  SDL_Renderer* renderer_;
  bool software_;
  PictureCache pictures_;
  ResampledCopies resampled_;
  UiPainter ui_;
  std::vector<Queued> queue_;  // scratch, kept to spare allocations
  std::vector<SDL_Rect> covered_, gaps_;
  std::vector<std::pair<int, int>> spans_;
  int spritesDrawn_ = 0;
};

}  // namespace engine::sdl
