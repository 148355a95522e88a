#pragma once
// The background blur: what has been drawn so far, blurred, drawn back over itself.
#include <SDL.h>

#include <vector>

#include "engine/math.h"
#include "engine/sdl/frame_blur.h"
#include "engine/sdl/sdl_handles.h"

namespace engine::sdl {

/// Blurs the frame with the renderer alone, so that it runs the same on the software renderer
/// and on a phone's GPU: halve the picture with linear filtering until one pixel stands for
/// about half the radius, run two rounds of horizontal and vertical box filters there (each a
/// running mean of shifted copies), and stretch the result back over the frame with linear
/// filtering. Where the frame's own pixels are at hand (the software renderer's surface), the same
/// blur is worked out on them by the CPU instead (FrameBlur), at a fraction of the cost.
/// Belongs to one renderer.
class BlurPass {
 public:
  explicit BlurPass(SDL_Renderer* renderer) : renderer_(renderer) {}

  /// Draws `frame` — the current render target, `width` × `height` pixels — back over itself
  /// blurred by about `radiusPixels` and tinted by `tint`; the target is `frame` again after.
  /// A null `frame` is the renderer's own target: `pixels`, when they may be written directly,
  /// else read back first. Blurred on the CPU, a `shade` (a plain colour blended over the whole
  /// frame after the blur, as blendFill blends it) is laid in the same pass; returns whether it
  /// was (alpha 0: there is none).
  bool draw(SDL_Texture* frame, int width, int height, float radiusPixels, Color tint,
            SDL_Surface* pixels = nullptr, SDL_Color shade = {});
  /// Frame end: once no blur has been drawn for half a second (its panel closed), frees what it
  /// drew with; the copy of a software window's frame alone is a screenful of pixels.
  void endFrame();
  /// Keeps what the target (`frame`, or the renderer's own) holds now, `width` × `height`: the
  /// frame as drawn up to and with the blur, to be drawn again by drawKept. False when it cannot.
  bool keep(SDL_Texture* frame, int width, int height);
  /// Whether a kept picture of that size is there.
  bool hasKept(int width, int height) const;
  /// Draws the kept picture over the whole target, unblended.
  void drawKept(SDL_Texture* frame, int width, int height);

 private:
  SDL_Texture* scratch(std::size_t index, int width, int height);
  void boxFilter(SDL_Texture* from, SDL_Texture* to, int width, int height, int reach,
                 bool horizontal);

  /// The renderer's own target copied into a texture, to be read like a frame texture.
  SDL_Texture* snapshot(int width, int height);

  SDL_Renderer* renderer_;
  std::vector<TexturePtr> scratch_;
  TexturePtr snapshot_;
  TexturePtr kept_;
  FrameBlur onCpu_;
  int framesUnused_ = 0;
};

}  // namespace engine::sdl
