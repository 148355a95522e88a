/*
 * Blends a translucent colour straight into the pixels of a frame held in memory, in place of the
 * renderer's own fill. blendFillInto decides whether that pays, empties the renderer's queue and
 * locks the surface; blendFill then cuts the rectangle to the frame and walks its rows with the
 * per-byte constants that fillLanes works out once per call. When blendFillInto returns false, no
 * pixel was filled here and the renderer still has to do it.
 */
#include "engine/sdl/blended_fill.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/sdl/pixel_lanes.h"

namespace engine::sdl {

namespace {

// Below this many pixels the flush of the renderer's queue costs more than SDL's own fill.
constexpr int kMinPixels = 48 * 48;

}  // namespace

// With alpha 128, a red of 200 adds 200 × 128 / 255 = 100 and keep is 127, so a red byte of 50
// becomes 50 × 127 / 255 + 100 = 24 + 100 = 124.
FillLanes fillLanes(const SDL_PixelFormat& format, SDL_Color colour) {
  const bool hasAlpha = format.format == SDL_PIXELFORMAT_ARGB8888;
  const unsigned a = colour.a;
  // What the colour adds to each lane, and which lanes are kept at all (an RGB888 frame's top
  // byte is left 0, as SDL leaves it).
  const Uint32 added = Uint32{hasAlpha ? colour.a : 0u} << 24 | over255(colour.r * a) << 16 |
                       over255(colour.g * a) << 8 | over255(colour.b * a);
  const Uint32 kept = hasAlpha ? 0xffffffffu : 0x00ffffffu;
  std::uint8_t addedLanes[4], keptLanes[4];
  std::memcpy(addedLanes, &added, 4);
  std::memcpy(keptLanes, &kept, 4);
  FillLanes lanes;
  lanes.keep = static_cast<std::uint16_t>(255 - a);
  for (int k = 0; k < 4; ++k) lanes.add[k] = addedLanes[k], lanes.mask[k] = keptLanes[k];
  return lanes;
}

void blendFill(SDL_Surface& frame, const SDL_Rect& rect, SDL_Color colour) {
  SDL_Rect cut;
  const SDL_Rect whole{0, 0, frame.w, frame.h};
  if (!SDL_IntersectRect(&rect, &whole, &cut)) return;
  const FillLanes sums = fillLanes(*frame.format, colour);
  const unsigned keep = sums.keep;
  Wide8 add{}, mask{};
  for (int k = 0; k < 8; ++k) add[k] = sums.add[k % 4], mask[k] = sums.mask[k % 4];
  const auto lanes = static_cast<std::size_t>(cut.w) * 4;
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    std::uint8_t* row = static_cast<std::uint8_t*>(frame.pixels) +
                        static_cast<std::ptrdiff_t>(y) * frame.pitch + std::ptrdiff_t{cut.x} * 4;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Sixteen channels at a time: the same sums as below, in SSE2's own unpacking and packing.
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
    __m128i add16, mask16;
    std::memcpy(&add16, &add, sizeof add16);
    std::memcpy(&mask16, &mask, sizeof mask16);
    // Products fit 16 bits (at most 255 × 255 = 65025), and as the two weights add up to 255 the
    // sum stays within a byte, so the packing below cuts nothing off.
    auto blend = [&](__m128i d) {
      return _mm_and_si128(_mm_add_epi16(over255(_mm_mullo_epi16(d, keep16)), add16), mask16);
    };
    for (; k + 16 <= lanes; k += 16) {
      auto* at = reinterpret_cast<__m128i*>(row + k);
      const __m128i d = _mm_loadu_si128(at);
      _mm_storeu_si128(at, _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero)),
                                            blend(_mm_unpackhi_epi8(d, zero))));
    }
#endif
    for (; k + 8 <= lanes; k += 8) {
      Bytes8 bytes;
      std::memcpy(&bytes, row + k, sizeof bytes);
      const Wide8 d = __builtin_convertvector(bytes, Wide8);
      bytes = __builtin_convertvector((over255(d * static_cast<std::uint16_t>(keep)) + add) & mask,
                                      Bytes8);
      std::memcpy(row + k, &bytes, sizeof bytes);
    }
    // At most one pixel is left here, as a row holds a multiple of 4 bytes. Rows start on a pixel,
    // so k % 4 is the lane.
    for (; k < lanes; ++k)
      row[k] = static_cast<std::uint8_t>((over255(row[k] * keep) + add[k % 4]) & mask[k % 4]);
  }
}

SDL_Rect filledPixels(const SDL_FRect& rect) {
  return {static_cast<int>(rect.x), static_cast<int>(rect.y), SDL_max(static_cast<int>(rect.w), 1),
          SDL_max(static_cast<int>(rect.h), 1)};
}

bool blendFillInto(SDL_Renderer* renderer, SDL_Surface* frame, const SDL_FRect& rect,
                   SDL_Color colour) {
  if (!frame || (frame->format->format != SDL_PIXELFORMAT_ARGB8888 &&
                 frame->format->format != SDL_PIXELFORMAT_RGB888))
    return false;
  const SDL_Rect pixels = filledPixels(rect);
  // The size counts before the cut to the frame: 100 × 20 = 2000 pixels stay with the renderer,
  // 100 × 24 = 2400 pass the 2304 needed.
  if (pixels.w * pixels.h < kMinPixels) return false;
  // Drawing still queued would otherwise land on top of this fill later.
  SDL_RenderFlush(renderer);
  if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) != 0) return false;
  blendFill(*frame, pixels, colour);
  if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
  return true;
}

}  // namespace engine::sdl
