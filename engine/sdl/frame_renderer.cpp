#include "engine/sdl/frame_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/blur_keeping.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/sdl/textured_quad.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace engine::sdl {

namespace {

// Pictures rasterised a frame under a cover, when they are rasterised in the frame: a few
// milliseconds each at a phone's size. (Rasterised aside, they are all asked for at once.)
constexpr int kWarmRastersPerFrame = 2;
// A sprite wider than the screen (a backdrop, wide enough for the widest phone) has only the part
// of its picture on the screen rasterised, its edges rounded out to this part of its width so
// that a small move does not ask for another.
constexpr float kSpanStep = 1.0f / 32;
// Cut only where less than this part of the picture's width is kept: one a little wider than the
// screen (an effect growing past its edges) would otherwise be rasterised anew at each step.
constexpr float kMostSpanKept = 0.8f;
// The picture cache's budget in screens' worth of pixels: what a level draws at once (the
// backdrops are wider than the screen) and a little more. Over it, large pictures not drawn in the
// last half second go.
constexpr double kIdlePictureScreens = 2.5;

Uint8 byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

template <class Out>
void collect(const GameObject& object, const Rect& view, Out& out) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c.get()))
      if (sprite->isActiveAndEnabled() && !sprite->picture.empty() &&
          sprite->worldBounds().overlaps(view))
        out.push_back({sprite, object.position().z});
  for (const GameObject* child : object.children()) collect(*child, view, out);
}

}  // namespace

FrameRenderer::FrameRenderer(SDL_Renderer* renderer, std::ostream& diagnostics, bool rasteriseAside)
    : renderer_(renderer),
      software_(isSoftware(renderer)),
      pictures_(renderer, diagnostics, rasteriseAside),
      resampled_(renderer),
      ui_(renderer, pictures_, resampled_, diagnostics) {}

void FrameRenderer::draw(Runtime& runtime, SDL_Texture* frame, ScreenSize screen,
                         SDL_Surface* ownPixels) {
  const Camera* camera = findCamera(runtime.scene());
  resampled_.setTarget(frame ? nullptr : ownPixels);
  const Color background = camera ? camera->background : Color{0, 0, 0, 1};
  spritesDrawn_ = 0;
  pictures_.setBudget(static_cast<std::size_t>(kIdlePictureScreens * 4 * screen.width *
                                               static_cast<double>(screen.height)));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, byte(background.r), byte(background.g), byte(background.b),
                         255);
  const UiLayout layout(runtime.scene(), screen);
  // A frame under a blur may be drawn over the whole screen from a kept one.
  const bool blurred = firstBlurNode(layout).has_value();
  if (blurred) {
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (drawKeptBlur(runtime, layout, frame, screen)) return;
  }
  // Behind a full-screen opaque image (the black behind the end-of-level panels, the cover of
  // a level's start) the sea and whatever UI came before would be drawn only to be hidden.
  // Their pictures are readied meanwhile, so that the cover lifts onto a ready scene instead
  // of a frame that rasterises them all.
  const std::size_t cover = ui_.lastCover(runtime.assets(), layout, screen);
  if (cover == 0 && camera) {
    sortInView(runtime, *camera, screen);
    const Affine2 toPixels = camera->worldToPixels(screen.width, screen.height);
    if (!blurred) clearUncovered(runtime, toPixels, screen);
    // Untextured shapes drawn later (plain colour panels) blend like everything else.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const Queued& q : queue_) drawSprite(runtime, *q.sprite, toPixels, screen);
  } else {
    if (!blurred) {
      SDL_RenderClear(renderer_);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    const int stopAt = pictures_.rasterisations() + kWarmRastersPerFrame;
    if (camera && cover != 0) warmSprites(runtime, *camera, screen, stopAt);
    if (cover != 0) ui_.warm(runtime.assets(), layout, cover, stopAt);
  }
  ui_.paint(runtime.assets(), layout, frame, screen, cover);
  pictures_.endFrame();
  resampled_.endFrame();
  ui_.endFrame();
}

bool FrameRenderer::drawKeptBlur(Runtime& runtime, const UiLayout& layout, SDL_Texture* frame,
                                 ScreenSize screen) {
  const std::optional<std::size_t> blur = firstBlurNode(layout);
  if (!blur) return false;
  // While time runs nothing is kept, so the look (a walk over all that is drawn) is not needed.
  const float timeScale = runtime.clock().timeScale();
  const std::uint64_t look =
      timeScale == 0 ? lookBeneath(runtime.scene(), layout, *blur, screen) : 0;
  if (!ui_.paintOverKept(runtime.assets(), layout, frame, screen, *blur, timeScale, look))
    return false;
  // Nothing beneath was drawn: what it is drawn with (pictures, glyph atlases) must not age out
  // meanwhile, or the first frame after a long pause would make it all again.
  pictures_.endStillFrame();
  resampled_.endFrame();
  return true;
}

bool FrameRenderer::readsBack(Runtime& runtime, ScreenSize screen) {
  return UiPainter::readsBack(UiLayout(runtime.scene(), screen));
}

void FrameRenderer::collectInView(Runtime& runtime, const Camera& camera, ScreenSize screen) {
  queue_.clear();
  for (const GameObject* root : runtime.scene().roots())
    collect(*root, camera.view(screen.width, screen.height), queue_);
}

void FrameRenderer::sortInView(Runtime& runtime, const Camera& camera, ScreenSize screen) {
  collectInView(runtime, camera, screen);
  // Back to front: layer, order, then depth (larger z further away), then creation.
  std::sort(queue_.begin(), queue_.end(), [](const Queued& l, const Queued& r) {
    if (l.sprite->sortingLayer != r.sprite->sortingLayer)
      return l.sprite->sortingLayer < r.sprite->sortingLayer;
    if (l.sprite->order != r.sprite->order) return l.sprite->order < r.sprite->order;
    if (l.depth != r.depth) return l.depth > r.depth;
    return l.sprite->serial() < r.sprite->serial();
  });
}

void FrameRenderer::clearUncovered(Runtime& runtime, const Affine2& toPixels, ScreenSize screen) {
  // Large pictures (the backdrops, most of the screen) mostly have their opaque rows copied as
  // they are onto the frame, over whatever was drawn there before: the clear need fill only what
  // those leave uncovered, not the whole screen first.
  covered_.clear();
  const float large = static_cast<float>(screen.width) * static_cast<float>(screen.height) / 16;
  for (const Queued& q : queue_) {
    const SpriteQuad s = spriteQuad(*q.sprite, toPixels, screen);
    if (s.quad.tint.a < 255 || s.pixels.x * s.pixels.y < large) continue;
    const Picture picture =
        pictures_.get(runtime.assets(), q.sprite->picture, s.pixels, s.mirrored, s.span);
    if (!picture.pixels) continue;
    const SDL_Rect rows = resampled_.opaqueRows(*picture.pixels, fromPixels(s, picture), screen);
    if (rows.w > 0 && rows.h > 0) covered_.push_back(rows);
  }
  if (covered_.empty()) {
    SDL_RenderClear(renderer_);
    return;
  }
  // Band by band (between the rectangles' tops and bottoms), the gaps between the rectangles.
  std::vector<int> edges{0, screen.height};
  for (const SDL_Rect& r : covered_) edges.insert(edges.end(), {r.y, r.y + r.h});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  gaps_.clear();
  for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
    const int top = edges[band], bottom = edges[band + 1];
    spans_.clear();
    for (const SDL_Rect& r : covered_)
      if (r.y <= top && r.y + r.h >= bottom) spans_.push_back({r.x, r.x + r.w});
    std::sort(spans_.begin(), spans_.end());
    int x = 0;
    for (const auto& [from, to] : spans_) {
      if (from > x) gaps_.push_back({x, top, from - x, bottom - top});
      x = std::max(x, to);
    }
    if (x < screen.width) gaps_.push_back({x, top, screen.width - x, bottom - top});
  }
  if (!gaps_.empty()) SDL_RenderFillRects(renderer_, gaps_.data(), static_cast<int>(gaps_.size()));
}

void FrameRenderer::warmSprites(Runtime& runtime, const Camera& camera, ScreenSize screen,
                                int stopAt) {
  collectInView(runtime, camera, screen);
  const Affine2 toPixels = camera.worldToPixels(screen.width, screen.height);
  for (const Queued& q : queue_) {
    if (pictures_.rasterisations() >= stopAt) return;
    const SpriteQuad s = spriteQuad(*q.sprite, toPixels, screen);
    if (s.quad.tint.a > 0)
      pictures_.prepare(runtime.assets(), q.sprite->picture, s.pixels, s.mirrored, s.span);
  }
}

FrameRenderer::SpriteQuad FrameRenderer::spriteQuad(const SpriteRenderer& sprite,
                                                    const Affine2& worldToPixels,
                                                    ScreenSize screen) const {
  SpriteQuad s;
  TexturedQuad& quad = s.quad;
  quad.toPixels = worldToPixels * nodeToWorld(sprite.object());
  // A flip mirrors the picture about the pivot, as a negative scale would.
  const float px = sprite.flipX ? 1 - sprite.pivot.x : sprite.pivot.x;
  const float py = sprite.flipY ? 1 - sprite.pivot.y : sprite.pivot.y;
  quad.min = {-px * sprite.size.x, -py * sprite.size.y};
  quad.max = quad.min + sprite.size;
  quad.flipX = sprite.flipX;
  quad.flipY = sprite.flipY;
  quad.tint = {byte(sprite.color.r), byte(sprite.color.g), byte(sprite.color.b),
               byte(sprite.color.a)};
  const Affine2& m = quad.toPixels;
  s.pixels = {sprite.size.x * std::hypot(m.a, m.b), sprite.size.y * std::hypot(m.c, m.d)};
  // The software renderer mirrors through a scratch surface each time: a mirrored texture,
  // made once, turns the common left-facing sprite into a plain copy.
  const QuadPlacement placed = placeQuad(quad);
  s.mirrored = software_ && placed.degrees == 0 && placed.flipX && !placed.flipY;
  if (s.mirrored) quad.flipX = !quad.flipX;
  const float width = placed.size.x, screenWidth = static_cast<float>(screen.width);
  if (placed.degrees == 0 && !placed.flipX && !placed.flipY && width > screenWidth) {
    // Upright and unmirrored, the quad's x runs left to right on the screen.
    const float left = placed.centre.x - width / 2;
    s.span.from = std::floor(std::clamp(-left / width, 0.0f, 1.0f) / kSpanStep) * kSpanStep;
    s.span.to =
        std::ceil(std::clamp((screenWidth - left) / width, 0.0f, 1.0f) / kSpanStep) * kSpanStep;
    if (s.span.to <= s.span.from || s.span.to - s.span.from > kMostSpanKept) s.span = {};
    const float x0 = quad.min.x, x1 = quad.max.x;
    quad.min.x = x0 + (x1 - x0) * s.span.from;
    quad.max.x = x0 + (x1 - x0) * s.span.to;
  }
  return s;
}

TexturedQuad FrameRenderer::fromPixels(const SpriteQuad& s, const Picture& picture) {
  TexturedQuad quad = s.quad;
  quad.opaque = picture.opaque;
  quad.opaqueTop = picture.opaqueTop;
  quad.opaqueBottom = picture.opaqueBottom;
  // The kept pixels are the unmirrored picture's: the mirror goes back into the quad.
  quad.flipX = quad.flipX != s.mirrored;
  return quad;
}

void FrameRenderer::drawSprite(Runtime& runtime, const SpriteRenderer& sprite,
                               const Affine2& worldToPixels, ScreenSize screen) {
  SpriteQuad s = spriteQuad(sprite, worldToPixels, screen);
  if (s.quad.tint.a == 0) {
    // Invisible (a blast not yet lit): not worth rasterising a picture for.
    ++spritesDrawn_;
    return;
  }
  const Picture picture =
      pictures_.get(runtime.assets(), sprite.picture, s.pixels, s.mirrored, s.span);
  if (picture.rasterising) ui_.drewStandIn(picture.rasterising);
  if (!picture.texture) return;
  s.quad.opaque = picture.opaque;
  s.quad.opaqueTop = picture.opaqueTop;
  s.quad.opaqueBottom = picture.opaqueBottom;
  if (picture.pixels) {
    if (resampled_.draw(*picture.pixels, fromPixels(s, picture), screen)) {
      ++spritesDrawn_;
      return;
    }
  }
  drawTexturedQuad(renderer_, picture.texture, nullptr, s.quad, software_);
  ++spritesDrawn_;
}

}  // namespace engine::sdl
