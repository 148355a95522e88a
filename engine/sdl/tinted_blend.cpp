#include "engine/sdl/tinted_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdl {

namespace {

// v × t / 255 rounded, exact for every pair of bytes: x / 255 is (x + 1 + (x >> 8)) >> 8 for x up
// to 65,534, and v × t + 127 stays under 65,153.
constexpr Uint32 scaled(Uint32 v, Uint32 t) {
  const Uint32 x = v * t + 127;
  return (x + 1 + (x >> 8)) >> 8;
}

Uint32 tinted(Uint32 p, SDL_Color tint) {
  return scaled(p >> 24, tint.a) << 24 | scaled((p >> 16) & 0xffu, tint.r) << 16 |
         scaled((p >> 8) & 0xffu, tint.g) << 8 | scaled(p & 0xffu, tint.b);
}

Uint32 blended(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const Uint32 na = 255 - a;
  // Red and blue side by side in one product: each stays within its own 16 bits.
  const Uint32 rb =
      (((s & 0xff00ffu) * a >> 8) & 0xff00ffu) + (((d & 0xff00ffu) * na >> 8) & 0xff00ffu);
  const Uint32 g = (((s >> 8) & 0xffu) * a >> 8) + (((d >> 8) & 0xffu) * na >> 8);
  const Uint32 alpha = (a * 255 >> 8) + ((d >> 24) * na >> 8);
  return alpha << 24 | g << 8 | rb;
}

#if defined(__SSE2__)
// Four pixels at a time, each channel a 16-bit lane: the same sums as blended().
struct Lanes {
  __m128i zero = _mm_setzero_si128();
  __m128i tint;
  __m128i half = _mm_set1_epi16(127);
  __m128i one = _mm_set1_epi16(1);
  __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  __m128i bytes = _mm_set1_epi16(255);

  explicit Lanes(SDL_Color t) : tint(_mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b)) {}

  __m128i scaledByTint(__m128i v) const {
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v, tint), half);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
  }
  // Two pixels' lanes: source × its alpha (× 255 for the alpha lane) plus target × (255 − a).
  __m128i mix(__m128i s, __m128i d) const {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    const __m128i fromSource = _mm_srli_epi16(_mm_mullo_epi16(s, _mm_or_si128(a, alphaLanes)), 8);
    const __m128i fromTarget = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_xor_si128(a, bytes)), 8);
    return _mm_add_epi16(fromSource, fromTarget);
  }
  void blend4(Uint32* target, __m128i source) const {
    const __m128i s = _mm_packus_epi16(scaledByTint(_mm_unpacklo_epi8(source, zero)),
                                       scaledByTint(_mm_unpackhi_epi8(source, zero)));
    const __m128i alpha = _mm_and_si128(s, alphaMask);
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaMask);
    const int clearBits = _mm_movemask_epi8(clear);
    if (clearBits == 0xffff) return;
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
    _mm_storeu_si128(at, _mm_or_si128(kept, _mm_andnot_si128(_mm_or_si128(clear, opaque), mixed)));
  }
};
#endif

}  // namespace

void blendTintedRow(Uint32* target, const Uint32* source, const int* columns, int count,
                    SDL_Color tint) {
  int x = 0;
#if defined(__SSE2__)
  const Lanes lanes(tint);
  for (; x + 4 <= count; x += 4)
    lanes.blend4(target + x, _mm_set_epi32(static_cast<int>(source[columns[x + 3]]),
                                           static_cast<int>(source[columns[x + 2]]),
                                           static_cast<int>(source[columns[x + 1]]),
                                           static_cast<int>(source[columns[x]])));
#endif
  for (; x < count; ++x) target[x] = blended(tinted(source[columns[x]], tint), target[x]);
}

}  // namespace engine::sdl
