#include "engine/sdl/resampled_copies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/sdl/tinted_blend.h"

namespace engine::sdl {

namespace {

// Below this many pixels on screen a copy is cheap whichever way it goes.
constexpr int kMinVisiblePixels = 160 * 160;
// Blended straight into the frame, a picture costs a flush of SDL's queue more: not worth it for
// the smallest.
constexpr int kMinPixelsIntoTarget = 48 * 48;

bool sameRect(const SDL_FRect& a, const SDL_FRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool sameColour(SDL_Color a, SDL_Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// v × tint / 255, rounded, for every byte v.
std::array<Uint8, 256> scaled(Uint8 tint) {
  std::array<Uint8, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = static_cast<Uint8>((v * tint + 127) / 255);
  return table;
}

// The source pixel (column or row) under the centre of target pixel `target`.
int sourceIndex(int target, float origin, float extent, int count, bool flip) {
  const float u = (static_cast<float>(target) + 0.5f - origin) / extent;
  const int i = std::clamp(static_cast<int>(u * static_cast<float>(count)), 0, count - 1);
  return flip ? count - 1 - i : i;
}

// A clockwise sweep from twelve o'clock through `part` of a turn, as a radial fill shows it.
struct Sweep {
  explicit Sweep(float part)
      : endX(std::sin(part * kTurn)), endY(std::cos(part * kTurn)), pastHalf(part > 0.5f) {}
  /// Whether the point `x` right of and `y` above the centre is swept.
  bool covers(float x, float y) const {
    const bool rightHalf = x > 0 || (x == 0 && y > 0);
    const bool beforeEnd = x * endY - y * endX < 0;  // the end lies within half a turn clockwise
    return pastHalf ? rightHalf || beforeEnd : rightHalf && beforeEnd;
  }
  static constexpr float kTurn = 6.28318530717958647692f;
  float endX, endY;
  bool pastHalf;
};

bool writable(const SDL_Surface& pixels, ScreenSize screen) {
  const Uint32 format = pixels.format->format;
  return (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
         pixels.w == screen.width && pixels.h == screen.height;
}

}  // namespace

SDL_Surface* ResampledCopies::writableTarget(ScreenSize screen) const {
  return target_ && writable(*target_, screen) ? target_ : nullptr;
}

SDL_Rect ResampledCopies::opaqueRows(const SDL_Surface& pixels, const TexturedQuad& quad,
                                     ScreenSize screen) const {
  const SDL_Color t = quad.tint;
  if (!writableTarget(screen) || pixels.format->format != SDL_PIXELFORMAT_ARGB8888 || t.r != 255 ||
      t.g != 255 || t.b != 255 || t.a != 255)
    return {};
  const QuadPlacement p = placeQuad(quad);
  const float w = static_cast<float>(pixels.w), h = static_cast<float>(pixels.h);
  if (p.degrees != 0 || p.flipX || p.flipY || std::fabs(w - p.size.x) > 1.5f ||
      std::fabs(h - p.size.y) > 1.5f)
    return {};
  // Placed as draw() places a one-to-one copy; source row r lands on screen row y + r.
  const int x = static_cast<int>(std::round(p.centre.x - w * 0.5f));
  const int y = static_cast<int>(std::round(p.centre.y - h * 0.5f));
  const int left = std::max(0, x), right = std::min(screen.width, x + pixels.w);
  const int top = std::max(0, y), bottom = std::min(screen.height, y + pixels.h);
  if (right <= left || bottom <= top || (right - left) * (bottom - top) < kMinPixelsIntoTarget)
    return {};
  const int rowsTop = std::max(top, y + (quad.opaque ? 0 : quad.opaqueTop));
  const int rowsBottom = std::min(bottom, y + (quad.opaque ? pixels.h : quad.opaqueBottom));
  if (rowsBottom <= rowsTop) return {};
  return {left, rowsTop, right - left, rowsBottom - rowsTop};
}

bool ResampledCopies::draw(const SDL_Surface& pixels, const TexturedQuad& quad, ScreenSize screen,
                           float sweep) {
  if (sweep <= 0) return true;
  if (pixels.format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  const QuadPlacement p = placeQuad(quad);
  if (p.degrees != 0 || !(p.size.x > 0.5f && p.size.y > 0.5f)) return false;
  const bool white = quad.tint.r == 255 && quad.tint.g == 255 && quad.tint.b == 255;
  const bool oneToOne = std::fabs(static_cast<float>(pixels.w) - p.size.x) <= 1.5f &&
                        std::fabs(static_cast<float>(pixels.h) - p.size.y) <= 1.5f;
  const bool intoTarget = target_ && writable(*target_, screen);
  if (sweep < 1 && (!intoTarget || p.flipX || p.flipY)) return false;
  // A plain copy already, unless it can go straight into the frame, cheaper still.
  if (!intoTarget && oneToOne && white && quad.tint.a == 255) return false;

  SDL_FRect placed{p.centre.x - p.size.x * 0.5f, p.centre.y - p.size.y * 0.5f, p.size.x, p.size.y};
  if (intoTarget && oneToOne) {
    // Snapped onto whole pixels as drawTexturedQuad snaps it, so that it stays as crisp.
    const float w = static_cast<float>(pixels.w), h = static_cast<float>(pixels.h);
    placed = {std::round(p.centre.x - w * 0.5f), std::round(p.centre.y - h * 0.5f), w, h};
  }
  const int left = std::max(0, static_cast<int>(std::lround(placed.x)));
  const int top = std::max(0, static_cast<int>(std::lround(placed.y)));
  const int right = std::min(screen.width, static_cast<int>(std::lround(placed.x + placed.w)));
  const int bottom = std::min(screen.height, static_cast<int>(std::lround(placed.y + placed.h)));
  if (right <= left || bottom <= top) return true;  // off the screen: nothing to draw
  if ((right - left) * (bottom - top) < (intoTarget ? kMinPixelsIntoTarget : kMinVisiblePixels))
    return false;
  const SDL_Rect visible{left, top, right - left, bottom - top};
  if (intoTarget) {
    blendIntoTarget(pixels, visible, placed, quad, oneToOne && !p.flipX, p.flipX, p.flipY, sweep);
    return true;
  }

  // The copy this picture had last frame, if any: unchanged, it is drawn again as it is.
  Copy* copy = nullptr;
  for (Copy& c : copies_)
    if (c.from == &pixels && !c.usedThisFrame) {
      copy = &c;
      break;
    }
  const bool unchanged = copy && copy->fromPixels == pixels.pixels &&
                         copy->visible.x == visible.x && copy->visible.y == visible.y &&
                         copy->visible.w == visible.w && copy->visible.h == visible.h &&
                         sameRect(copy->placed, placed) && sameColour(copy->tint, quad.tint) &&
                         copy->flipX == p.flipX && copy->flipY == p.flipY;
  if (!copy) copy = &copies_.emplace_back();
  copy->usedThisFrame = true;
  if (!unchanged) {
    copy->from = &pixels;
    copy->fromPixels = pixels.pixels;
    copy->visible = visible;
    copy->placed = placed;
    copy->tint = quad.tint;
    copy->flipX = p.flipX;
    copy->flipY = p.flipY;
    resample(*copy);
  }
  if (!copy->texture) return false;
  const SDL_Rect source{0, 0, visible.w, visible.h};
  SDL_SetTextureBlendMode(copy->texture.get(), quad.opaque && quad.tint.a == 255
                                                   ? SDL_BLENDMODE_NONE
                                                   : SDL_BLENDMODE_BLEND);
  SDL_RenderCopy(renderer_, copy->texture.get(), &source, &visible);
  return true;
}

void ResampledCopies::resample(Copy& copy) {
  const SDL_Rect& v = copy.visible;
  // A texture at least as large is reused, so that a growing picture is not a new one each frame.
  if (!copy.texture || copy.textureW < v.w || copy.textureH < v.h) {
    copy.textureW = std::max(v.w, copy.texture ? copy.textureW : 0);
    copy.textureH = std::max(v.h, copy.texture ? copy.textureH : 0);
    copy.texture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, copy.textureW,
                                         copy.textureH));
    if (!copy.texture) return;
  }
  void* out = nullptr;
  int outPitch = 0;
  const SDL_Rect area{0, 0, v.w, v.h};
  if (SDL_LockTexture(copy.texture.get(), &area, &out, &outPitch) != 0) {
    copy.texture.reset();
    return;
  }
  const SDL_Surface& from = *copy.from;
  columns_.resize(static_cast<std::size_t>(v.w));
  for (int x = 0; x < v.w; ++x)
    columns_[static_cast<std::size_t>(x)] =
        sourceIndex(v.x + x, copy.placed.x, copy.placed.w, from.w, copy.flipX);
  const auto alpha = scaled(copy.tint.a);
  const bool white = copy.tint.r == 255 && copy.tint.g == 255 && copy.tint.b == 255;
  const auto red = scaled(copy.tint.r), green = scaled(copy.tint.g), blue = scaled(copy.tint.b);
  for (int y = 0; y < v.h; ++y) {
    const int sy = sourceIndex(v.y + y, copy.placed.y, copy.placed.h, from.h, copy.flipY);
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from.pixels) +
                                                     static_cast<std::ptrdiff_t>(sy) * from.pitch);
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out) +
                                          static_cast<std::ptrdiff_t>(y) * outPitch);
    const int* column = columns_.data();
    if (white) {
      for (int x = 0; x < v.w; ++x) {
        const Uint32 p = in[column[x]];
        row[x] = (static_cast<Uint32>(alpha[p >> 24]) << 24) | (p & 0xffffffu);
      }
    } else {
      for (int x = 0; x < v.w; ++x) {
        const Uint32 p = in[column[x]];
        row[x] = (static_cast<Uint32>(alpha[p >> 24]) << 24) |
                 (static_cast<Uint32>(red[(p >> 16) & 0xff]) << 16) |
                 (static_cast<Uint32>(green[(p >> 8) & 0xff]) << 8) | blue[p & 0xff];
      }
    }
  }
  SDL_UnlockTexture(copy.texture.get());
}

void ResampledCopies::blendIntoTarget(const SDL_Surface& from, const SDL_Rect& v,
                                      const SDL_FRect& placed, const TexturedQuad& quad,
                                      bool sameColumns, bool flipX, bool flipY, float sweep) {
  // What was drawn before lands first, so that this picture goes on top of it and below what
  // comes after.
  SDL_RenderFlush(renderer_);
  if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return;
  columns_.resize(static_cast<std::size_t>(v.w));
  for (int x = 0; x < v.w; ++x)
    columns_[static_cast<std::size_t>(x)] = sourceIndex(v.x + x, placed.x, placed.w, from.w, flipX);
  // Untinted and one-to-one, the picture's opaque rows are copied as they are.
  const SDL_Color tint = quad.tint;
  const bool untinted = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
  int opaqueTop = 0, opaqueBottom = 0;
  if (sameColumns && untinted && sweep >= 1) {
    opaqueTop = quad.opaque ? 0 : quad.opaqueTop;
    opaqueBottom = quad.opaque ? from.h : quad.opaqueBottom;
  }
  const Sweep swept(sweep);
  const float centreX = placed.x + placed.w * 0.5f;
  for (int y = v.y; y < v.y + v.h; ++y) {
    const int sy = sourceIndex(y, placed.y, placed.h, from.h, flipY);
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(from.pixels) +
                                                     static_cast<std::ptrdiff_t>(sy) * from.pitch);
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target_->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * target_->pitch) +
                v.x;
    if (sy >= opaqueTop && sy < opaqueBottom) {
      std::memcpy(row, in + columns_[0], static_cast<std::size_t>(v.w) * sizeof(Uint32));
    } else if (sameColumns && sweep >= 1) {
      // One-to-one, the row's pixels lie side by side: loaded as they lie, not one by one.
      blendTintedRun(row, in + columns_[0], v.w, tint);
    } else if (sweep >= 1) {
      blendTintedRow(row, in, columns_.data(), v.w, tint);
    } else {
      // The swept part of the row: a run on each side of the centre at most.
      const float rise = placed.y + placed.h * 0.5f - (static_cast<float>(y) + 0.5f);
      int x = 0;
      while (x < v.w) {
        while (x < v.w && !swept.covers(static_cast<float>(v.x + x) + 0.5f - centreX, rise)) ++x;
        const int start = x;
        while (x < v.w && swept.covers(static_cast<float>(v.x + x) + 0.5f - centreX, rise)) ++x;
        if (x > start) blendTintedRow(row + start, in, columns_.data() + start, x - start, tint);
      }
    }
  }
  if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
}

void ResampledCopies::endFrame() {
  target_ = nullptr;
  std::erase_if(copies_, [](const Copy& c) { return !c.usedThisFrame; });
  for (Copy& c : copies_) c.usedThisFrame = false;
}

}  // namespace engine::sdl
