/*
 * Scales a row of ARGB pixels by a tint and blends it over a row of 32-bit target pixels, several
 * at a time where the processor allows. The two entry points wrap their source in a small fetcher,
 * Picked or Run, and hand it to blendRow. That runs the widest loop first and passes its position
 * on to the narrower ones, ending with the scalar tinted() and blended(). A change to the
 * arithmetic in one loop has to be made in the others too, or a pixel's colour would depend on its
 * place in the row.
 */
#include "engine/sdl/tinted_blend.h"

#include "engine/sdl/pixel_lanes.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Needs GCC or Clang as well as x86-64, because the code behind it relies on their target
// attribute and __builtin_cpu_supports.
#define IRONWAKE_BLEND_AVX2 1
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace engine::sdl {

namespace {

// v × t / 255 rounded, exact for every pair of bytes: v × t + 127 stays under 65,153.
constexpr Uint32 scaled(Uint32 v, Uint32 t) {
  // Adding 127 before the division rounds to nearest: 200 × 128 gives 25,727 here and so 100, and
  // 255 × 255 still gives 255.
  return over255(v * t + 127);
}

Uint32 tinted(Uint32 p, SDL_Color tint) {
  return scaled(p >> 24, tint.a) << 24 | scaled((p >> 16) & 0xffu, tint.r) << 16 |
         scaled((p >> 8) & 0xffu, tint.g) << 8 | scaled(p & 0xffu, tint.b);
}

// Expects `s` already tinted, with colours not yet multiplied by alpha. With alpha 128, a channel
// of 200 over 100 becomes 100 + 49 = 149.
Uint32 blended(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  // The two early returns are needed for exact results, not just speed: the shifts divide by 256,
  // so the sums below would turn an opaque 200 into 199 and darken the target under a clear pixel.
  if (a == 0) return d;
  if (a == 255) return s;
  const Uint32 na = 255 - a;
  // Red and blue side by side in one product: each stays within its own 16 bits.
  const Uint32 rb =
      (((s & 0xff00ffu) * a >> 8) & 0xff00ffu) + (((d & 0xff00ffu) * na >> 8) & 0xff00ffu);
  // The two truncated halves add up to at most 254, so no channel carries into its neighbour.
  const Uint32 g = (((s >> 8) & 0xffu) * a >> 8) + (((d >> 8) & 0xffu) * na >> 8);
  // The source alpha is weighted by 255 instead of by itself. Alpha 128 over an opaque target
  // gives 127 + 126 = 253, so the target's alpha can drop below 255.
  const Uint32 alpha = (a * 255 >> 8) + ((d >> 24) * na >> 8);
  return alpha << 24 | g << 8 | rb;
}

#if defined(__SSE2__)
// Four pixels at a time, each channel a 16-bit lane: the same sums as blended().
struct Lanes {
  __m128i zero = _mm_setzero_si128();
  __m128i tint;
  __m128i half = _mm_set1_epi16(127);
  __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  // ORed onto the spread alpha, this turns the alpha lane's factor into 255 and leaves the colour
  // lanes' factor at a. The arguments run from the highest lane down, so alpha is lane 3 of each
  // pixel.
  __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  __m128i bytes = _mm_set1_epi16(255);

  explicit Lanes(SDL_Color t) : tint(_mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b)) {}

  __m128i scaledByTint(__m128i v) const {
    return over255(_mm_add_epi16(_mm_mullo_epi16(v, tint), half));
  }
  // Two pixels' lanes: source × its alpha (× 255 for the alpha lane) plus target × (255 − a).
  __m128i mix(__m128i s, __m128i d) const {
    // Copies lane 3 of each pixel, its alpha, over all four of that pixel's lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i fromSource = _mm_srli_epi16(_mm_mullo_epi16(s, _mm_or_si128(a, alphaLanes)), 8);
    // For a byte, XOR with 255 equals 255 − a.
    const __m128i fromTarget = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_xor_si128(a, bytes)), 8);
    return _mm_add_epi16(fromSource, fromTarget);
  }
  void blend4(Uint32* target, __m128i source) const {
    // Clear in the picture, clear whatever the tint: the commonest case at a blast's edges.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(source, alphaMask), zero)) == 0xffff)
      return;
    const __m128i s = _mm_packus_epi16(scaledByTint(_mm_unpacklo_epi8(source, zero)),
                                       scaledByTint(_mm_unpackhi_epi8(source, zero)));
    const __m128i alpha = _mm_and_si128(s, alphaMask);
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaMask);
    // Tested again after tinting, since a faint alpha can round away: alpha 1 under a tint alpha
    // of 100 gives 227 / 255, which is 0.
    if (_mm_movemask_epi8(clear) == 0xffff) return;
    auto* at = reinterpret_cast<__m128i*>(target);
    if (_mm_movemask_epi8(opaque) == 0xffff) {
      _mm_storeu_si128(at, s);
      return;
    }
    const __m128i d = _mm_loadu_si128(at);
    const __m128i mixed =
        _mm_packus_epi16(mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                         mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    const __m128i kept = _mm_or_si128(_mm_and_si128(clear, d), _mm_and_si128(opaque, s));
    // Picks per pixel: clear ones write the target back unchanged, opaque ones take the source,
    // and only the rest use `mixed`, which would be slightly too dark for the other two.
    _mm_storeu_si128(at, _mm_or_si128(kept, _mm_andnot_si128(_mm_or_si128(clear, opaque), mixed)));
  }
};
#endif

#if defined(IRONWAKE_BLEND_AVX2)
// Eight pixels at a time where the CPU has AVX2: the same sums as Lanes, twice as wide (the
// unpacking and packing keep to each half, so the pixels stay in order). The pixels are fetched
// one by one: AVX2's own gather takes twice as long on an AMD EPYC. Returns how many pixels it
// blended, a multiple of eight.
template <class Fetch>
__attribute__((target("avx2"))) int blendEightsAvx2(Uint32* target, Fetch source, int count,
                                                    SDL_Color t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = _mm256_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b,
                                        t.a, t.r, t.g, t.b);
  const __m256i half = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i alphaLanes =
      _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  const __m256i bytes = _mm256_set1_epi16(255);
  int x = 0;
  // Stops before a partial group of eight, so neither row is touched past `count`.
  for (; x + 8 <= count; x += 8) {
    const __m256i source8 = source.eight(x);
    // All 32 byte flags set reads as −1 in a signed int.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(source8, alphaMask), zero)) == -1)
      continue;
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(source8, zero), tint);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(source8, zero), tint);
    lo = _mm256_add_epi16(lo, half);
    hi = _mm256_add_epi16(hi, half);
    // Division by 255 without dividing: (n + 1 + (n >> 8)) >> 8. At the largest n, 65,152, the sum
    // is 65,407 and still fits a 16-bit lane.
    lo =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, one), _mm256_srli_epi16(lo, 8)), 8);
    hi =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, one), _mm256_srli_epi16(hi, 8)), 8);
    // `lo` and `hi` stay in use below as the widened source, which saves unpacking `s` again.
    const __m256i s = _mm256_packus_epi16(lo, hi);
    const __m256i alpha = _mm256_and_si256(s, alphaMask);
    const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
    const __m256i opaque = _mm256_cmpeq_epi32(alpha, alphaMask);
    if (_mm256_movemask_epi8(clear) == -1) continue;
    auto* at = reinterpret_cast<__m256i*>(target + x);
    if (_mm256_movemask_epi8(opaque) == -1) {
      _mm256_storeu_si256(at, s);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(at);
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xff), 0xff);
    const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xff), 0xff);
    const __m256i mlo = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(lo, _mm256_or_si256(alo, alphaLanes)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(dlo, _mm256_xor_si256(alo, bytes)), 8));
    const __m256i mhi = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(hi, _mm256_or_si256(ahi, alphaLanes)), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(dhi, _mm256_xor_si256(ahi, bytes)), 8));
    const __m256i mixed = _mm256_packus_epi16(mlo, mhi);
    const __m256i kept = _mm256_or_si256(_mm256_and_si256(clear, d), _mm256_and_si256(opaque, s));
    _mm256_storeu_si256(
        at, _mm256_or_si256(kept, _mm256_andnot_si256(_mm256_or_si256(clear, opaque), mixed)));
  }
  // Skipped clear groups count as done, so the caller can carry on from here.
  return x;
}
#endif

#if defined(__aarch64__) && defined(__ARM_NEON)
// Four pixels at a time on a phone's arm64 core: the same sums as blended().
struct NeonLanes {
  uint16x8_t tint;
  uint16x8_t half = vdupq_n_u16(127), one = vdupq_n_u16(1), bytes = vdupq_n_u16(255);
  uint16x8_t alphaLanes;
  uint32x4_t alphaMask = vdupq_n_u32(0xff000000u);

  explicit NeonLanes(SDL_Color t) {
    // Loaded from memory lowest lane first, so the order is blue, green, red, alpha, the reverse
    // of the set calls in Lanes.
    const uint16_t lanes[8] = {t.b, t.g, t.r, t.a, t.b, t.g, t.r, t.a};
    const uint16_t alphas[8] = {0, 0, 0, 255, 0, 0, 0, 255};
    tint = vld1q_u16(lanes);
    alphaLanes = vld1q_u16(alphas);
  }
  uint16x8_t scaledByTint(uint16x8_t v) const {
    // Multiply and add in one step: 127 + v × tint.
    const uint16x8_t x = vmlaq_u16(half, v, tint);
    return vshrq_n_u16(vaddq_u16(vaddq_u16(x, one), vshrq_n_u16(x, 8)), 8);
  }
  uint16x8_t mix(uint16x8_t s, uint16x8_t d) const {
    const uint16x8_t a = vcombine_u16(vdup_laneq_u16(s, 3), vdup_laneq_u16(s, 7));
    return vaddq_u16(vshrq_n_u16(vmulq_u16(s, vorrq_u16(a, alphaLanes)), 8),
                     vshrq_n_u16(vmulq_u16(d, veorq_u16(a, bytes)), 8));
  }
  void blend4(Uint32* target, uint32x4_t source) const {
    if (vmaxvq_u32(vandq_u32(source, alphaMask)) == 0) return;
    const uint8x16_t bytes8 = vreinterpretq_u8_u32(source);
    const uint16x8_t lo = scaledByTint(vmovl_u8(vget_low_u8(bytes8)));
    const uint16x8_t hi = scaledByTint(vmovl_u8(vget_high_u8(bytes8)));
    const uint32x4_t s = vreinterpretq_u32_u8(vcombine_u8(vmovn_u16(lo), vmovn_u16(hi)));
    const uint32x4_t alpha = vandq_u32(s, alphaMask);
    const uint32x4_t clear = vceqq_u32(alpha, vdupq_n_u32(0));
    const uint32x4_t opaque = vceqq_u32(alpha, alphaMask);
    // The smallest lane of a comparison mask is non-zero only when all four pixels matched.
    if (vminvq_u32(clear) != 0) return;
    if (vminvq_u32(opaque) != 0) {
      vst1q_u32(target, s);
      return;
    }
    const uint32x4_t d = vld1q_u32(target);
    const uint8x16_t d8 = vreinterpretq_u8_u32(d);
    const uint16x8_t mixedLo = mix(lo, vmovl_u8(vget_low_u8(d8)));
    const uint16x8_t mixedHi = mix(hi, vmovl_u8(vget_high_u8(d8)));
    const uint32x4_t mixed =
        vreinterpretq_u32_u8(vcombine_u8(vmovn_u16(mixedLo), vmovn_u16(mixedHi)));
    // `clear` is chosen first, then `opaque`, and the mixed value is what remains.
    vst1q_u32(target, vbslq_u32(clear, d, vbslq_u32(opaque, s, mixed)));
  }
};
#endif

// The pixels of a row picked column by column (a resampled picture).
struct Picked {
  // Both pointers are borrowed. Columns may repeat or skip source pixels, as when a picture is
  // stretched or shrunk.
  const Uint32* source;
  const int* columns;
  Uint32 operator()(int x) const { return source[columns[x]]; }
#if defined(IRONWAKE_BLEND_AVX2)
  __attribute__((target("avx2"))) __m256i eight(int x) const {
    const int* c = columns + x;
    // Arguments go from the highest lane to the lowest, hence c[7] first, which keeps pixel x in
    // the lowest lane to match the target's order.
    return _mm256_set_epi32(static_cast<int>(source[c[7]]), static_cast<int>(source[c[6]]),
                            static_cast<int>(source[c[5]]), static_cast<int>(source[c[4]]),
                            static_cast<int>(source[c[3]]), static_cast<int>(source[c[2]]),
                            static_cast<int>(source[c[1]]), static_cast<int>(source[c[0]]));
  }
#endif
#if defined(__SSE2__)
  __m128i four(int x) const {
    return _mm_set_epi32(
        static_cast<int>(source[columns[x + 3]]), static_cast<int>(source[columns[x + 2]]),
        static_cast<int>(source[columns[x + 1]]), static_cast<int>(source[columns[x]]));
  }
#endif
};

// The pixels of a row as they lie (a glyph copied one-to-one).
struct Run {
  const Uint32* source;
  Uint32 operator()(int x) const { return source[x]; }
#if defined(IRONWAKE_BLEND_AVX2)
  __attribute__((target("avx2"))) __m256i eight(int x) const {
    // An unaligned load, as a run may start at any pixel.
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
  }
#endif
#if defined(__SSE2__)
  __m128i four(int x) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
  }
#endif
};

// Each loop resumes at the `x` where the one before stopped. With AVX2, a row of 22 goes as 16,
// then 4, then 2 single pixels; a count of zero or less draws nothing.
template <class Fetch>
void blendRow(Uint32* target, Fetch source, int count, SDL_Color tint) {
  int x = 0;
#if defined(IRONWAKE_BLEND_AVX2)
  // Checked at run time because blendEightsAvx2 is compiled for AVX2 whatever the rest of the
  // build targets, and would be an illegal instruction on an older CPU.
  if (__builtin_cpu_supports("avx2")) x = blendEightsAvx2(target, source, count, tint);
#endif
#if defined(__SSE2__)
  const Lanes lanes(tint);
  for (; x + 4 <= count; x += 4) lanes.blend4(target + x, source.four(x));
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
  const NeonLanes lanes(tint);
  for (; x + 4 <= count; x += 4) {
    // The fetchers have no NEON loader, so four pixels are collected through their call operator
    // first.
    const Uint32 four[4] = {source(x), source(x + 1), source(x + 2), source(x + 3)};
    lanes.blend4(target + x, vld1q_u32(four));
  }
#endif
  for (; x < count; ++x) target[x] = blended(tinted(source(x), tint), target[x]);
}

}  // namespace

// `columns` must hold `count` entries, each a valid index into `source`; nothing here checks them.
void blendTintedRow(Uint32* target, const Uint32* source, const int* columns, int count,
                    SDL_Color tint) {
  blendRow(target, Picked{source, columns}, count, tint);
}

// Reads `source` directly, so it must hold at least `count` pixels.
void blendTintedRun(Uint32* target, const Uint32* source, int count, SDL_Color tint) {
  blendRow(target, Run{source}, count, tint);
}

}  // namespace engine::sdl
