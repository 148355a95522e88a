#pragma once
// Pixel channels as lanes, for the blends done on the CPU: vector types the compiler maps onto
// SSE2 on x86-64 and NEON on arm64, and onto plain code where there are neither (the browser
// build), and the division by 255 they all round alike.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdl {

typedef std::uint16_t Wide8 __attribute__((vector_size(16)));
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));

/// x / 255 rounded down, exact for x up to 65,534: of a number or of each lane of a vector.
template <class T>
constexpr T over255(T x) {
  return (x + 1 + (x >> 8)) >> 8;
}
#if defined(__SSE2__)
/// The same for each 16-bit lane.
inline __m128i over255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                        8);
}
#endif

}  // namespace engine::sdl
