#include "engine/sdl/frame_blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/sdl/blended_fill.h"
#include "engine/sdl/pixel_lanes.h"

namespace engine::sdl {

namespace {

// Lanes that the compiler maps onto SSE2 on x86-64 and NEON on arm64, and onto plain code where
// there are neither (the browser build).
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef std::uint16_t Wide4 __attribute__((vector_size(8)));

template <class V, class T>
V load(const T* at) {
  V v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <class V, class T>
void store(T* at, V v) {
  std::memcpy(at, &v, sizeof v);
}

std::uint8_t* rowOf(const SDL_Surface& frame, int y) {
  return static_cast<std::uint8_t*>(frame.pixels) + static_cast<std::ptrdiff_t>(y) * frame.pitch;
}

// The first of `count` source pixels that target pixel `i` of `parts` stands for.
int partStart(int i, int count, int parts) {
  return static_cast<int>(static_cast<long long>(i) * count / parts);
}

// The bytes of a pixel 0xAARRGGBB as they lie in memory: the lanes' order.
void laneBytes(Uint32 pixel, std::uint8_t (&bytes)[4]) {
  std::memcpy(bytes, &pixel, sizeof bytes);
}

// (3) One box filter along each row: the running sum of the pixels within `reach`, over how
// many there are.
void alongRows(const float* from, float* to, int lowW, int lowH, int reach) {
  for (int y = 0; y < lowH; ++y) {
    const float* in = from + 4 * static_cast<std::size_t>(y) * lowW;
    float* out = to + 4 * static_cast<std::size_t>(y) * lowW;
    Float4 sum{};
    int count = 0;
    for (int x = 0; x <= reach && x < lowW; ++x, ++count) sum += load<Float4>(in + 4 * x);
    // The count changes only near the ends: one division each time it does.
    float mean = 1.0f / static_cast<float>(count);
    for (int x = 0; x < lowW; ++x) {
      store(out + 4 * x, sum * mean);
      const bool comes = x + reach + 1 < lowW, goes = x - reach >= 0;
      if (comes) sum += load<Float4>(in + 4 * (x + reach + 1));
      if (goes) sum -= load<Float4>(in + 4 * (x - reach));
      if (comes != goes) count += comes ? 1 : -1, mean = 1.0f / static_cast<float>(count);
    }
  }
}

}  // namespace

BlurShape blurShape(float radiusPixels) {
  // One low-resolution pixel per half radius or so (at most 1/16), and there two rounds of box
  // filters of about two pixels' reach: two boxes make a bell, not a box with hard rims.
  BlurShape shape;
  while (shape.halvings < 4 && static_cast<float>((2 << shape.halvings) * 2) <= radiusPixels)
    ++shape.halvings;
  const float factor = static_cast<float>(1 << shape.halvings);
  shape.reach = std::clamp(static_cast<int>(std::lround(radiusPixels / factor / 1.2f)), 1, 8);
  return shape;
}

bool FrameBlur::canDraw(const SDL_Surface& frame, int width, int height) {
  const Uint32 format = frame.format->format;
  return (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
         frame.w == width && frame.h == height && frame.pixels;
}

void FrameBlur::draw(SDL_Surface& frame, BlurShape shape, SDL_Color tint, SDL_Color shade) {
  int lowW = frame.w, lowH = frame.h;
  for (int i = 0; i < shape.halvings; ++i)
    lowW = std::max(1, (lowW + 1) / 2), lowH = std::max(1, (lowH + 1) / 2);
  down(frame, lowW, lowH);
  across(lowW, lowH, shape.reach);
  overFrame(frame, lowW, lowH, tint, shade);
}

void FrameBlur::release() {
  low_ = {};
  filtered_ = {};
  added_ = {};
  blockStarts_ = {};
  blockScales_ = {};
  sums_ = {};
  lineSums_ = {};
  stretched_ = {};
  fromColumn_ = {};
  columnWeights_ = {};
}

void FrameBlur::down(const SDL_Surface& frame, int lowW, int lowH) {
  // The rows a low pixel stands for are summed lane by lane first (at most 16 rows of bytes fit
  // a 16-bit lane), then the columns.
  const std::size_t lanes = 4 * static_cast<std::size_t>(frame.w);
  sums_.resize(lanes);
  low_.resize(4 * static_cast<std::size_t>(lowW) * static_cast<std::size_t>(lowH));
  blockStarts_.resize(static_cast<std::size_t>(lowW) + 1);
  blockScales_.resize(static_cast<std::size_t>(lowW));
  for (int i = 0; i <= lowW; ++i) blockStarts_[i] = partStart(i, frame.w, lowW);
  for (int i = 0; i < lowW; ++i)
    blockScales_[i] = 1.0f / static_cast<float>(blockStarts_[i + 1] - blockStarts_[i]);
  for (int j = 0; j < lowH; ++j) {
    const int y0 = partStart(j, frame.h, lowH), y1 = partStart(j + 1, frame.h, lowH);
    std::fill(sums_.begin(), sums_.end(), std::uint16_t{0});
    std::uint16_t* sums = sums_.data();
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* bytes = rowOf(frame, y);
      std::size_t k = 0;
#if defined(__SSE2__)
      for (const __m128i zero = _mm_setzero_si128(); k + 16 <= lanes; k += 16) {
        auto* at = reinterpret_cast<__m128i*>(sums + k);
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(at + 1,
                         _mm_add_epi16(_mm_loadu_si128(at + 1), _mm_unpackhi_epi8(b, zero)));
      }
#endif
      for (; k + 8 <= lanes; k += 8)
        store(sums + k,
              load<Wide8>(sums + k) + __builtin_convertvector(load<Bytes8>(bytes + k), Wide8));
      for (; k < lanes; ++k) sums[k] = static_cast<std::uint16_t>(sums[k] + bytes[k]);
    }
    float* out = low_.data() + 4 * static_cast<std::size_t>(j) * lowW;
    const float rows = 1.0f / static_cast<float>(y1 - y0);
    for (int i = 0; i < lowW; ++i) {
      // At most 16 × 16 bytes: a 16-bit lane still holds them.
      Wide4 sum{};
      for (int x = blockStarts_[i]; x < blockStarts_[i + 1]; ++x) sum += load<Wide4>(sums + 4 * x);
      store(out + 4 * i, __builtin_convertvector(sum, Float4) * (blockScales_[i] * rows));
    }
  }
}

void FrameBlur::across(int lowW, int lowH, int reach) {
  filtered_.resize(low_.size());
  for (int round = 0; round < 2; ++round) {
    alongRows(low_.data(), filtered_.data(), lowW, lowH, reach);
    alongColumns(filtered_.data(), low_.data(), lowW, lowH, reach);
  }
}

void FrameBlur::alongColumns(const float* from, float* to, int lowW, int lowH, int reach) {
  // A row of running sums moves down the picture: whole rows at a time, four lanes a step.
  const std::size_t lanes = 4 * static_cast<std::size_t>(lowW);
  lineSums_.assign(lanes, 0.0f);
  float* sums = lineSums_.data();
  auto add = [&](int y, float sign) {
    const float* in = from + static_cast<std::size_t>(y) * lanes;
    for (std::size_t k = 0; k < lanes; k += 4)
      store(sums + k, load<Float4>(sums + k) + load<Float4>(in + k) * sign);
  };
  int count = 0;
  for (int y = 0; y <= reach && y < lowH; ++y, ++count) add(y, 1);
  for (int y = 0; y < lowH; ++y) {
    float* out = to + static_cast<std::size_t>(y) * lanes;
    const float mean = 1.0f / static_cast<float>(count);
    for (std::size_t k = 0; k < lanes; k += 4) store(out + k, load<Float4>(sums + k) * mean);
    if (y + reach + 1 < lowH) add(y + reach + 1, 1), ++count;
    if (y - reach >= 0) add(y - reach, -1), --count;
  }
}

const std::uint16_t* FrameBlur::stretched(int lowRow, int lowW, int width) {
  const std::size_t lanes = 4 * static_cast<std::size_t>(width);
  std::uint16_t* row = stretched_.data() + static_cast<std::size_t>(lowRow % 2) * lanes;
  if (stretchedRows_[lowRow % 2] == lowRow) return row;
  stretchedRows_[lowRow % 2] = lowRow;
  // Each low pixel with the one right of it (the padding past the last, for the last).
  const std::uint16_t* in = added_.data() + 4 * static_cast<std::size_t>(lowRow) * (lowW + 1);
  const std::uint16_t* weights = columnWeights_.data();
  int x = 0;
#if defined(__SSE2__)
  // Two pixels at a time: the same sums as below.
  const __m128i whole = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  auto pair = [&](int offset) {
    return _mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * (fromColumn_[x] + offset))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4 * (fromColumn_[x + 1] + offset))));
  };
  for (; x + 2 <= width; x += 2) {
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * x));
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pair(0), _mm_sub_epi16(whole, right)),
                                      _mm_mullo_epi16(pair(1), right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x),
                     _mm_srli_epi16(_mm_add_epi16(sum, half), 8));
  }
#endif
  for (; x < width; ++x) {
    const Wide4 right = load<Wide4>(weights + 4 * x);
    const Wide4 left = 256 - right;
    store(row + 4 * x, (load<Wide4>(in + 4 * fromColumn_[x]) * left +
                        load<Wide4>(in + 4 * (fromColumn_[x] + 1)) * right + 128) >>
                           8);
  }
  return row;
}

void FrameBlur::overFrame(SDL_Surface& frame, int lowW, int lowH, SDL_Color tint, SDL_Color shade) {
  // Each low pixel becomes what it adds to the frame: its channels tinted (v × t / 255) and
  // weighted by the layer's alpha (× a / 256); its alpha lane the opaque frame's, 255 × a >> 8.
  std::uint8_t tintLanes[4], alphaLanes[4];
  laneBytes(Uint32{tint.a} << 24 | Uint32{tint.r} << 16 | Uint32{tint.g} << 8 | tint.b, tintLanes);
  laneBytes(0xff000000u, alphaLanes);
  Float4 scale{}, plus{};
  for (int k = 0; k < 4; ++k) {
    scale[k] = alphaLanes[k] ? 0.0f : tintLanes[k] / 255.0f * tint.a / 256.0f;
    plus[k] = alphaLanes[k] ? static_cast<float>(255 * tint.a >> 8) : 0.0f;
  }
  added_.resize(4 * static_cast<std::size_t>(lowW + 1) * static_cast<std::size_t>(lowH));
  for (int j = 0; j < lowH; ++j) {
    const float* in = low_.data() + 4 * static_cast<std::size_t>(j) * lowW;
    std::uint16_t* out = added_.data() + 4 * static_cast<std::size_t>(j) * (lowW + 1);
    for (int i = 0; i <= lowW; ++i) {
      const Float4 value = load<Float4>(in + 4 * std::min(i, lowW - 1)) * scale + plus + 0.5f;
      store(out + 4 * i, __builtin_convertvector(__builtin_convertvector(value, Int4), Wide4));
    }
  }

  // (4) Stretched as SDL's linear filter stretches: pixel centres onto pixel centres, the weight
  // of the right one in 256ths.
  const int width = frame.w, height = frame.h;
  fromColumn_.resize(static_cast<std::size_t>(width));
  columnWeights_.resize(4 * static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const float u = std::clamp(
        (static_cast<float>(x) + 0.5f) * static_cast<float>(lowW) / static_cast<float>(width) -
            0.5f,
        0.0f, static_cast<float>(lowW - 1));
    fromColumn_[x] = static_cast<int>(u);
    const auto weight =
        static_cast<std::uint16_t>(std::lround((u - static_cast<float>(fromColumn_[x])) * 256));
    for (int k = 0; k < 4; ++k) columnWeights_[4 * static_cast<std::size_t>(x) + k] = weight;
  }
  const std::size_t lanes = 4 * static_cast<std::size_t>(width);
  stretched_.resize(2 * lanes);
  stretchedRows_[0] = stretchedRows_[1] = -1;
  const auto keep = static_cast<std::uint16_t>(255 - tint.a);
  // The shade's sums; with none, sums that leave every byte as it is.
  FillLanes shading;
  if (shade.a > 0)
    shading = fillLanes(*frame.format, shade);
  else
    for (std::uint16_t& m : shading.mask) m = 255;
  Wide8 shadeAdd{}, shadeMask{};
  for (int k = 0; k < 8; ++k) shadeAdd[k] = shading.add[k % 4], shadeMask[k] = shading.mask[k % 4];
  const std::uint16_t shadeKeep = shading.keep;
  for (int y = 0; y < height; ++y) {
    const float v = std::clamp(
        (static_cast<float>(y) + 0.5f) * static_cast<float>(lowH) / static_cast<float>(height) -
            0.5f,
        0.0f, static_cast<float>(lowH - 1));
    const int top = static_cast<int>(v);
    const auto below = static_cast<std::uint16_t>(std::lround((v - static_cast<float>(top)) * 256));
    const auto above = static_cast<std::uint16_t>(256 - below);
    const std::uint16_t* upper = stretched(top, lowW, width);
    const std::uint16_t* lower = stretched(std::min(top + 1, lowH - 1), lowW, width);
    std::uint8_t* pixels = rowOf(frame, y);
    std::size_t k = 0;
#if defined(__SSE2__)
    // Sixteen channels at a time: the same sums as below, in SSE2's own unpacking and packing.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i aboveLanes = _mm_set1_epi16(static_cast<short>(above));
    const __m128i belowLanes = _mm_set1_epi16(static_cast<short>(below));
    const __m128i keepLanes = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i shadeKeepLanes = _mm_set1_epi16(static_cast<short>(shadeKeep));
    __m128i shadeAddLanes, shadeMaskLanes;
    std::memcpy(&shadeAddLanes, &shadeAdd, sizeof shadeAddLanes);
    std::memcpy(&shadeMaskLanes, &shadeMask, sizeof shadeMaskLanes);
    auto mix = [&](const std::uint16_t* up, const std::uint16_t* down, __m128i d) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up));
      const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(down));
      const __m128i over = _mm_srli_epi16(
          _mm_add_epi16(
              _mm_add_epi16(_mm_mullo_epi16(u, aboveLanes), _mm_mullo_epi16(l, belowLanes)), half),
          8);
      const __m128i blurred = _mm_add_epi16(over, _mm_srli_epi16(_mm_mullo_epi16(d, keepLanes), 8));
      const __m128i kept = over255(_mm_mullo_epi16(blurred, shadeKeepLanes));
      return _mm_and_si128(_mm_add_epi16(kept, shadeAddLanes), shadeMaskLanes);
    };
    for (; k + 16 <= lanes; k += 16) {
      auto* at = reinterpret_cast<__m128i*>(pixels + k);
      const __m128i d = _mm_loadu_si128(at);
      _mm_storeu_si128(
          at, _mm_packus_epi16(mix(upper + k, lower + k, _mm_unpacklo_epi8(d, zero)),
                               mix(upper + k + 8, lower + k + 8, _mm_unpackhi_epi8(d, zero))));
    }
#endif
    for (; k + 8 <= lanes; k += 8) {
      const Wide8 over =
          (load<Wide8>(upper + k) * above + load<Wide8>(lower + k) * below + 128) >> 8;
      const Wide8 under = (__builtin_convertvector(load<Bytes8>(pixels + k), Wide8) * keep) >> 8;
      const Wide8 x = (over + under) * shadeKeep;
      store(pixels + k, __builtin_convertvector((over255(x) + shadeAdd) & shadeMask, Bytes8));
    }
    for (; k < lanes; ++k) {
      const unsigned x =
          (((upper[k] * above + lower[k] * below + 128) >> 8) + (pixels[k] * keep >> 8)) *
          shadeKeep;
      pixels[k] =
          static_cast<std::uint8_t>((over255(x) + shading.add[k % 4]) & shading.mask[k % 4]);
    }
  }
}

}  // namespace engine::sdl
