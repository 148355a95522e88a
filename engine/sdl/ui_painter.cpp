#include "engine/sdl/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/sdl/blended_fill.h"
#include "engine/sdl/glyph_blend.h"
#include "engine/sdl/picture_cache.h"
#include "engine/sdl/resampled_copies.h"
#include "engine/sdl/textured_quad.h"

namespace engine::sdl {

namespace {

constexpr std::uint64_t kAtlasUnusedFrames = 120;  // two seconds at 60 frames a second
// A caption whose size is animated makes an atlas for every pixel size it passes through, a
// third of a megabyte each at a phone's size: beyond this many, an atlas unused for a few frames
// goes at once.
constexpr std::size_t kAtlasesKept = 6;
constexpr std::uint64_t kAtlasUnusedFramesBeyondKept = 10;
constexpr int kMaxGlyphPixels = 512;

SDL_Color toSdl(Color c) {
  auto byte = [](float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

SDL_FPoint toPoint(Vec2 p) {
  return {p.x, p.y};
}

// Whether the map keeps rectangles upright (no rotation, no mirroring of x): quads can then be
// snapped to whole pixels.
bool upright(const Affine2& m) {
  return m.b == 0 && m.c == 0 && m.a > 0;
}

// The screen rectangle of an upright node.
SDL_FRect pixelRect(const UiNode& node) {
  const Vec2 a = node.toPixels.apply(node.min), b = node.toPixels.apply(node.max);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

}  // namespace

UiPainter::UiPainter(SDL_Renderer* renderer, PictureCache& pictures, ResampledCopies& resampled,
                     std::ostream& diagnostics)
    : renderer_(renderer),
      software_(isSoftware(renderer)),
      pictures_(pictures),
      resampled_(resampled),
      diagnostics_(diagnostics),
      blur_(renderer) {}

UiPainter::~UiPainter() {
  atlases_.clear();  // before the fonts they were drawn from
  fonts_.reset();
}

bool UiPainter::covers(const Assets& assets, const Image& image, const UiNode& node,
                       ScreenSize screen) {
  if (image.fillMethod != FillMethod::None || toSdl(image.color).a != 255 ||
      !upright(node.toPixels))
    return false;
  const Vec2 size = node.size();
  if (size.x <= 0 || size.y <= 0) return false;
  TexturedQuad quad;
  quad.min = node.min;
  quad.max = node.max;
  quad.toPixels = node.toPixels;
  const QuadPlacement placed = placeQuad(quad);
  Vec2 drawn = placed.size, corner = placed.centre - placed.size * 0.5f;
  if (image.picture.empty()) {
    // A plain colour fills every pixel whose centre it holds: half a pixel short still covers.
    corner = corner - Vec2{0.49f, 0.49f};
    drawn = drawn + Vec2{0.98f, 0.98f};
  } else {
    const Picture picture = pictures_.get(assets, image.picture, size * node.toPixels.scale());
    if (!picture.texture || !picture.opaque) return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(picture.texture, nullptr, nullptr, &tw, &th);
    if (std::fabs(static_cast<float>(tw) - drawn.x) <= 1.5f &&
        std::fabs(static_cast<float>(th) - drawn.y) <= 1.5f) {
      // Copied one-to-one, snapped onto whole pixels as drawTexturedQuad does.
      drawn = {static_cast<float>(tw), static_cast<float>(th)};
      corner = {std::round(placed.centre.x - drawn.x * 0.5f),
                std::round(placed.centre.y - drawn.y * 0.5f)};
    } else {
      corner = corner + Vec2{1, 1};  // a scaled copy may round its edges inwards
      drawn = drawn - Vec2{2, 2};
    }
  }
  return corner.x <= 0 && corner.y <= 0 && corner.x + drawn.x >= static_cast<float>(screen.width) &&
         corner.y + drawn.y >= static_cast<float>(screen.height);
}

std::size_t UiPainter::lastCover(const Assets& assets, const UiLayout& layout, ScreenSize screen) {
  const std::vector<UiNode>& nodes = layout.nodes();
  for (std::size_t i = nodes.size(); i-- > 0;)
    for (const auto& component : nodes[i].object->components())
      if (auto* image = dynamic_cast<const Image*>(component.get()))
        if (image->isActiveAndEnabled() && covers(assets, *image, nodes[i], screen)) return i;
  return 0;
}

bool UiPainter::readsBack(const UiLayout& layout) {
  for (const UiNode& node : layout.nodes())
    for (const auto& component : node.object->components())
      if (component->isActiveAndEnabled() && dynamic_cast<const BackgroundBlur*>(component.get()))
        return true;
  return false;
}

void UiPainter::warm(const Assets& assets, const UiLayout& layout, std::size_t endNode,
                     int stopAt) {
  const std::vector<UiNode>& nodes = layout.nodes();
  for (std::size_t i = 0; i < endNode && i < nodes.size(); ++i)
    for (const auto& component : nodes[i].object->components()) {
      if (pictures_.rasterisations() >= stopAt) return;
      auto* image = dynamic_cast<const Image*>(component.get());
      if (!image || !image->isActiveAndEnabled() || image->picture.empty()) continue;
      const Vec2 size = nodes[i].size();
      if (size.x > 0 && size.y > 0 && toSdl(image->color).a > 0)
        pictures_.prepare(assets, image->picture, size * nodes[i].toPixels.scale(), false);
    }
}

bool UiPainter::paintOverKept(const Assets& assets, const UiLayout& layout, SDL_Texture* frame,
                              ScreenSize screen, std::size_t blurNode, float timeScale,
                              std::uint64_t look) {
  standIns_.clear();  // a frame with a blur begins here: nothing is drawn yet
  if (!blur_.hasKept(screen.width, screen.height)) keeping_.forget();
  const auto arrived = [this](std::uint64_t job) { return !pictures_.rasterising(job); };
  if (!keeping_.keeps(timeScale, look, arrived)) {
    // Only a frame of a scene standing still is worth keeping.
    keeping_.forget();
    if (timeScale == 0) toKeep_ = look;
    return false;
  }
  blur_.drawKept(frame, screen.width, screen.height);
  paint(assets, layout, frame, screen, blurNode + 1);
  return true;
}

void UiPainter::paint(const Assets& assets, const UiLayout& layout, SDL_Texture* frame,
                      ScreenSize screen, std::size_t firstNode) {
  const std::vector<UiNode>& nodes = layout.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const UiNode& node = nodes[i];
    GameObject& object = *node.object;
    const Image* laid = nullptr;  // a shade the blur laid in its own pass
    bool blurred = false;
    const auto& components = object.components();
    for (auto it = components.begin(); it != components.end(); ++it) {
      if (!(*it)->isActiveAndEnabled()) continue;
      Component* c = it->get();
      if (i < firstNode) {
        if (auto* bar = dynamic_cast<ProgressBar*>(c)) bar->applyValue();
        continue;
      }
      if (auto* blur = dynamic_cast<BackgroundBlur*>(c)) {
        const Image* shade = shadeAfter(it, components.end(), node, screen);
        if (blur_.draw(frame, screen.width, screen.height, blur->radiusPixels(), blur->color,
                       resampled_.target(), shade ? toSdl(shade->color) : SDL_Color{}))
          laid = shade;
        blurred = true;
      } else if (auto* bar = dynamic_cast<ProgressBar*>(c)) {
        bar->applyValue();
      } else if (auto* image = dynamic_cast<Image*>(c)) {
        if (image != laid) paintImage(assets, *image, node, screen);
      } else if (auto* label = dynamic_cast<TextLabel*>(c)) {
        paintText(assets, *label, node, screen);
      }
    }
    if (!blurred || !toKeep_) continue;
    // Kept once the blur's own node is drawn: its look covers the whole node.
    if (blur_.keep(frame, screen.width, screen.height))
      keeping_.made(*toKeep_, standIns_);
    else
      keeping_.forget();
    toKeep_.reset();
  }
}

const Image* UiPainter::shadeAfter(ComponentIt blur, ComponentIt end, const UiNode& node,
                                   ScreenSize screen) const {
  auto next =
      std::find_if(std::next(blur), end, [](const auto& c) { return c->isActiveAndEnabled(); });
  const auto* image = next == end ? nullptr : dynamic_cast<const Image*>(next->get());
  if (!image || !image->picture.empty() || image->fillMethod != FillMethod::None ||
      !upright(node.toPixels) || toSdl(image->color).a == 255)
    return nullptr;
  const SDL_Rect pixels = filledPixels(pixelRect(node));
  return pixels.x <= 0 && pixels.y <= 0 && pixels.x + pixels.w >= screen.width &&
                 pixels.y + pixels.h >= screen.height
             ? image
             : nullptr;
}

void UiPainter::paintImage(const Assets& assets, const Image& image, const UiNode& node,
                           ScreenSize screen) {
  const Vec2 size = node.size();
  if (size.x <= 0 || size.y <= 0 || toSdl(image.color).a == 0) return;
  Picture picture;
  if (!image.picture.empty()) {
    picture = pictures_.get(assets, image.picture, size * node.toPixels.scale());
    if (picture.rasterising) standIns_.push_back(picture.rasterising);
    if (!picture.texture) return;
  }
  SDL_Texture* texture = picture.texture;
  const SDL_Color colour = toSdl(image.color);
  if (texture && image.fillMethod != FillMethod::Radial) {
    // Whole or cut from the left: a copy of the picture's left part onto the rectangle's.
    const float amount =
        image.fillMethod == FillMethod::None ? 1 : std::clamp(image.fillAmount, 0.0f, 1.0f);
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    const SDL_Rect source{0, 0, static_cast<int>(std::lround(static_cast<float>(tw) * amount)), th};
    if (source.w <= 0) return;
    TexturedQuad quad;
    quad.min = node.min;
    quad.max = {node.min.x + size.x * static_cast<float>(source.w) / static_cast<float>(tw),
                node.max.y};
    quad.toPixels = node.toPixels;
    quad.tint = colour;
    quad.opaque = picture.opaque;
    quad.opaqueTop = picture.opaqueTop;
    quad.opaqueBottom = picture.opaqueBottom;
    if (amount < 1 || !picture.pixels || !resampled_.draw(*picture.pixels, quad, screen))
      drawTexturedQuad(renderer_, texture, amount < 1 ? &source : nullptr, quad, software_);
    return;
  }
  if (!texture && image.fillMethod != FillMethod::Radial && upright(node.toPixels)) {
    // A plain colour rectangle (a cover, a flash, a dimmed backdrop): a filled rectangle blends
    // at a fraction of the cost of the two triangles it would otherwise be.
    const SDL_FRect rect = pixelRect(node);
    // Blended over a large part of the frame, SDL's fill is one pixel at a time.
    if (colour.a < 255 && blendFillInto(renderer_, resampled_.target(), rect, colour)) return;
    SDL_SetRenderDrawBlendMode(renderer_,
                               colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(renderer_, &rect);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  if (texture && picture.pixels && upright(node.toPixels)) {
    // A radial fill (a reload gauge) blended straight into the frame costs a fraction of the
    // triangles below on the software renderer.
    TexturedQuad quad;
    quad.min = node.min;
    quad.max = node.max;
    quad.toPixels = node.toPixels;
    quad.tint = colour;
    if (resampled_.draw(*picture.pixels, quad, screen, std::clamp(image.fillAmount, 0.0f, 1.0f)))
      return;
  }
  // Radial fills (small gauges) and plain colour rectangles go as triangles.
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  const std::vector<Vec2> fan = image.fillFan(node.min, node.max);
  if (fan.size() < 3) return;
  vertices_.clear();
  indices_.clear();
  for (const Vec2& p : fan) {
    const Vec2 uv{(p.x - node.min.x) / size.x, (node.max.y - p.y) / size.y};
    vertices_.push_back({toPoint(node.toPixels.apply(p)), colour, {uv.x, uv.y}});
  }
  for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i)
    indices_.insert(indices_.end(), {0, i, i + 1});
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

GlyphAtlas* UiPainter::atlas(const Assets& assets, int pixelSize) {
  if (!fonts_) fonts_ = std::make_unique<FontSet>(assets, diagnostics_);
  if (fonts_->empty()) return nullptr;
  Atlas& a = atlases_[pixelSize];
  if (!a.atlas) a.atlas = std::make_unique<GlyphAtlas>(renderer_, *fonts_, pixelSize);
  a.lastUsed = frame_;
  return a.atlas.get();
}

void UiPainter::paintText(const Assets& assets, const TextLabel& label, const UiNode& node,
                          ScreenSize screen) {
  if (label.text.empty()) return;
  const float scale = node.toPixels.scale();
  const int pixelSize = static_cast<int>(std::lround(label.fontSize * scale));
  if (pixelSize < 1 || pixelSize > kMaxGlyphPixels) return;
  GlyphAtlas* glyphs = atlas(assets, pixelSize);
  if (!glyphs) return;
  glyphs->prepare(decodeUtf8(label.text));
  const std::vector<UiVertex> mesh = label.buildMesh(AtlasGlyphs(*glyphs, scale), node.size());
  SDL_Texture* texture = glyphs->texture();
  int atlasW = 0, atlasH = 0;
  SDL_QueryTexture(texture, nullptr, nullptr, &atlasW, &atlasH);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  vertices_.clear();
  indices_.clear();
  glyphs_.clear();
  const bool snap = upright(node.toPixels);
  // On the software renderer, glyphs go straight into the frame's pixels where they may: SDL
  // tints each copy pixel by pixel, and its triangles (a gradient) cost far more.
  SDL_Surface* intoFrame = snap ? resampled_.writableTarget(screen) : nullptr;
  for (std::size_t q = 0; q + 3 < mesh.size(); q += 4) {
    const UiVertex* v = &mesh[q];
    SDL_FPoint corners[4];
    for (int k = 0; k < 4; ++k)
      corners[k] = toPoint(node.toPixels.apply(node.min + v[k].position.xy()));
    // The corners run bottom left, top left, top right, bottom right.
    const bool oneColour =
        v[0].color == v[1].color && v[0].color == v[2].color && v[0].color == v[3].color;
    const bool rowsOneColour = v[1].color == v[2].color && v[0].color == v[3].color;
    if (snap && (oneColour || (intoFrame && rowsOneColour))) {
      // Upright and one colour, as text mostly is: a one-to-one copy of the atlas cell onto the
      // pixel grid, crisp and far cheaper than two triangles on the software renderer.
      const SDL_Rect cell{
          static_cast<int>(std::lround(v[1].uv.x * static_cast<float>(atlasW))),
          static_cast<int>(std::lround(v[1].uv.y * static_cast<float>(atlasH))),
          static_cast<int>(std::lround((v[2].uv.x - v[1].uv.x) * static_cast<float>(atlasW))),
          static_cast<int>(std::lround((v[0].uv.y - v[1].uv.y) * static_cast<float>(atlasH)))};
      if (cell.w <= 0 || cell.h <= 0) continue;
      const SDL_Rect dst{static_cast<int>(std::lround(corners[1].x)),
                         static_cast<int>(std::lround(corners[1].y)),
                         static_cast<int>(std::lround(corners[2].x - corners[1].x)),
                         static_cast<int>(std::lround(corners[0].y - corners[1].y))};
      if (intoFrame && dst.w == cell.w && dst.h == cell.h) {
        const Color32 top = v[1].color, bottom = v[0].color;
        glyphs_.push_back({cell,
                           {dst.x, dst.y},
                           {top.r, top.g, top.b, top.a},
                           {bottom.r, bottom.g, bottom.b, bottom.a}});
        continue;
      }
      if (oneColour) {
        SDL_SetTextureColorMod(texture, v[0].color.r, v[0].color.g, v[0].color.b);
        SDL_SetTextureAlphaMod(texture, v[0].color.a);
        SDL_RenderCopy(renderer_, texture, &cell, &dst);
        continue;
      }
    }
    // Upright, the triangles keep to whole pixels too, so that the text looks as crisp, and the
    // same whichever way it is drawn.
    if (snap)
      for (SDL_FPoint& corner : corners) corner = {std::round(corner.x), std::round(corner.y)};
    const int base = static_cast<int>(vertices_.size());
    for (int k = 0; k < 4; ++k)
      vertices_.push_back({corners[k],
                           {v[k].color.r, v[k].color.g, v[k].color.b, v[k].color.a},
                           {v[k].uv.x, v[k].uv.y}});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  if (!glyphs_.empty()) {
    // What was drawn before lands first, so that the text goes over it.
    SDL_RenderFlush(renderer_);
    if (!SDL_MUSTLOCK(intoFrame) || SDL_LockSurface(intoFrame) == 0) {
      for (const GlyphCopy& glyph : glyphs_) blendGlyph(*intoFrame, glyphs->pixels(), glyph);
      if (SDL_MUSTLOCK(intoFrame)) SDL_UnlockSurface(intoFrame);
    }
  }
  if (indices_.empty()) return;
  SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

void UiPainter::endFrame() {
  ++frame_;
  toKeep_.reset();
  blur_.endFrame();
  const std::uint64_t unused =
      atlases_.size() > kAtlasesKept ? kAtlasUnusedFramesBeyondKept : kAtlasUnusedFrames;
  for (auto it = atlases_.begin(); it != atlases_.end();) {
    if (frame_ - it->second.lastUsed > unused) {
      const int size = it->first;
      it = atlases_.erase(it);
      fonts_->release(size);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::sdl
