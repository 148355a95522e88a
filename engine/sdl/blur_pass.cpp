/*
 * Blurs what has been drawn so far and lays the result, tinted, back over the frame. draw either
 * hands a frame's pixels to onCpu_ or shrinks a copy through the scratch textures, box-filters it
 * and stretches it back. keep stores a copy of the frame that drawKept can put back later.
 * Textures are reused from one frame to the next until endFrame frees them; draw and drawKept
 * restart its count. A null frame stands for the renderer's own target.
 */
#include "engine/sdl/blur_pass.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
constexpr int kUnusedFrames = 30;  // half a second at 60 frames a second

Uint8 byte(float channel) {
  return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

// The texture stays owned by scratch_. Asking for another size at the same index replaces it;
// growing the list moves only the owners, so pointers fetched earlier in a draw stay valid.
SDL_Texture* BlurPass::scratch(std::size_t index, int width, int height) {
  if (scratch_.size() <= index) scratch_.resize(index + 1);
  TexturePtr& t = scratch_[index];
  int w = 0, h = 0;
  if (t) SDL_QueryTexture(t.get(), nullptr, nullptr, &w, &h);
  if (!t || w != width || h != height) {
    t.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width,
                              height));
    SDL_SetTextureScaleMode(t.get(), SDL_ScaleModeLinear);
  }
  return t.get();
}

// Reads whatever target is current, so draw has to call it before switching to a scratch texture.
SDL_Texture* BlurPass::snapshot(int width, int height) {
  int w = 0, h = 0;
  if (snapshot_) SDL_QueryTexture(snapshot_.get(), nullptr, nullptr, &w, &h);
  if (!snapshot_ || w != width || h != height)
    snapshot_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height));
  void* pixels = nullptr;
  int pitch = 0;
  if (!snapshot_ || SDL_LockTexture(snapshot_.get(), nullptr, &pixels, &pitch) != 0) return nullptr;
  SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
  SDL_UnlockTexture(snapshot_.get());
  return snapshot_.get();
}

void BlurPass::boxFilter(SDL_Texture* from, SDL_Texture* to, int width, int height, int reach,
                         bool horizontal) {
  // Copy k of 2·reach+1 blends in at 1/k: after the last, every pixel is the mean of its
  // neighbours along the axis (near the edges, of those that exist).
  SDL_SetRenderTarget(renderer_, to);
  SDL_SetTextureColorMod(from, 255, 255, 255);
  for (int k = 1, step = 0; step <= 2 * reach; ++step, ++k) {
    // Steps 0, 1, 2, 3, 4 give shifts 0, -1, 1, -2, 2. A shift of -1 makes each pixel take in its
    // left or upper neighbour.
    const int shift = step == 0 ? 0 : (step % 2 ? -(step + 1) / 2 : step / 2);
    const int dx = horizontal ? shift : 0, dy = horizontal ? 0 : shift;
    const SDL_Rect src{std::max(0, dx), std::max(0, dy), width - std::abs(dx),
                       height - std::abs(dy)};
    const SDL_Rect dst{std::max(0, -dx), std::max(0, -dy), src.w, src.h};
    // The first copy overwrites what the reused texture held. With reach 1 the alphas are 255, 128
    // and 85: the second copy takes half, the third a third, which leaves about a third for each.
    SDL_SetTextureBlendMode(from, k == 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(from, static_cast<Uint8>(std::lround(255.0 / k)));
    SDL_RenderCopy(renderer_, from, &src, &dst);
  }
  SDL_SetTextureAlphaMod(from, 255);
}

// Returns true only when the CPU path ran with a shade of nonzero alpha; the other paths do not
// draw shade.
bool BlurPass::draw(SDL_Texture* frame, int width, int height, float radiusPixels, Color tint,
                    SDL_Surface* pixels, SDL_Color shade) {
  framesUnused_ = 0;
  const SDL_Rect whole{0, 0, width, height};
  if (radiusPixels >= 1) {
    const BlurShape shape = blurShape(radiusPixels);
    if (!frame && pixels && FrameBlur::canDraw(*pixels, width, height)) {
      SDL_RenderFlush(renderer_);  // what SDL has queued lies beneath
      if (SDL_MUSTLOCK(pixels) && SDL_LockSurface(pixels) != 0) return false;
      onCpu_.draw(*pixels, shape, {byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a)}, shade);
      if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
      return shade.a > 0;
    }
    const int halvings = shape.halvings, reach = shape.reach;
    SDL_Texture* source = frame ? frame : snapshot(width, height);
    if (!source) return false;
    int w = width, h = height;
    // At least one copy: the frame cannot be read while it is the target.
    const int steps = std::max(1, halvings);
    for (int i = 0; i < steps; ++i) {
      // Rounded up, so an odd size such as 45 becomes 23. Two halvings take 1280 × 720 to 640 ×
      // 360, then 320 × 180.
      if (halvings > 0) w = std::max(1, (w + 1) / 2), h = std::max(1, (h + 1) / 2);
      SDL_Texture* next = scratch(static_cast<std::size_t>(i), w, h);
      SDL_SetRenderTarget(renderer_, next);
      SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
      SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
      SDL_RenderCopy(renderer_, source, nullptr, nullptr);
      source = next;
    }
    // One index past the shrunken copies, so that the filter never reads the texture it draws
    // into.
    SDL_Texture* across = scratch(static_cast<std::size_t>(steps), w, h);
    // Each round ends back in source. Two box passes along an axis weigh like a tent: with reach
    // 1, neighbours count 1, 2, 3, 2, 1 ninths.
    for (int round = 0; round < 2; ++round) {
      boxFilter(source, across, w, h, reach, true);
      boxFilter(across, source, w, h, reach, false);
    }
    SDL_SetRenderTarget(renderer_, frame);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(source, byte(tint.r), byte(tint.g), byte(tint.b));
    SDL_SetTextureAlphaMod(source, byte(tint.a));
    SDL_RenderCopy(renderer_, source, nullptr, &whole);
    // The multipliers stick to the texture, and a later draw with more halvings would copy from it
    // with this tint still on.
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    return false;
  }
  // Under one pixel of radius nothing is blurred: the tint itself is blended over the frame as a
  // plain colour.
  SDL_SetRenderTarget(renderer_, frame);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a));
  SDL_RenderFillRect(renderer_, &whole);
  return false;
}

bool BlurPass::keep(SDL_Texture* frame, int width, int height) {
  // A frame texture is copied by drawing, which needs a target; pixels read back need a texture
  // that can be locked. A kept texture of the other kind is replaced even when its size fits.
  const int access = frame ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STREAMING;
  int keptAccess = -1;
  if (kept_) SDL_QueryTexture(kept_.get(), nullptr, &keptAccess, nullptr, nullptr);
  if (!hasKept(width, height) || keptAccess != access)
    kept_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height));
  if (!kept_) return false;
  if (!frame) {
    // The renderer's own target can only be read back.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(kept_.get(), nullptr, &pixels, &pitch) != 0) return false;
    const bool read =
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
    SDL_UnlockTexture(kept_.get());
    return read;
  }
  SDL_SetRenderTarget(renderer_, kept_.get());
  SDL_SetTextureBlendMode(frame, SDL_BLENDMODE_NONE);
  const bool copied = SDL_RenderCopy(renderer_, frame, nullptr, nullptr) == 0;
  // Puts the target back, so that drawing goes on in the frame and not in the copy.
  SDL_SetRenderTarget(renderer_, frame);
  return copied;
}

// Compares size alone; whether the copy was filled is what keep returned.
bool BlurPass::hasKept(int width, int height) const {
  int w = 0, h = 0;
  if (kept_) SDL_QueryTexture(kept_.get(), nullptr, nullptr, &w, &h);
  return kept_ && w == width && h == height;
}

// Needs a kept texture, so ask hasKept first: endFrame may have freed it. The copy replaces the
// frame's pixels without blending.
void BlurPass::drawKept(SDL_Texture* frame, int width, int height) {
  framesUnused_ = 0;
  SDL_SetRenderTarget(renderer_, frame);
  SDL_SetTextureBlendMode(kept_.get(), SDL_BLENDMODE_NONE);
  const SDL_Rect whole{0, 0, width, height};
  SDL_RenderCopy(renderer_, kept_.get(), nullptr, &whole);
}

void BlurPass::endFrame() {
  // The 31st call in a row without a draw or drawKept frees everything, the kept copy included;
  // keep alone does not restart the count.
  if (++framesUnused_ <= kUnusedFrames) return;
  scratch_.clear();
  snapshot_.reset();
  kept_.reset();
  onCpu_.release();
}

}  // namespace engine::sdl
