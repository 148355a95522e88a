#pragma once
// The background blur worked out on the CPU, in the pixels of a frame drawn by the software
// renderer.
//
//   1. The shape of a blur of `radiusPixels` (radius 1 or more): the frame is halved until one
//      pixel stands for about half the radius (at most four times), and there filtered by two
//      rounds of horizontal and vertical box filters that reach `reach` pixels to each side. The
//      renderer's own way (BlurPass) and this one share it, so they look alike.
//   2. Down: each low-resolution pixel is the mean of the frame's pixels it stands for.
//   3. Across: each box filter is a running sum along its row or column; near the edges a pixel
//      is the mean of the neighbours that exist.
//   4. Up and over: the filtered picture is stretched back with linear filtering, tinted, and
//      blended over the frame in one pass, as SDL blends (s × a >> 8) + (d × (255 − a) >> 8). The
//      frame counts as opaque: its alpha, where it has one, is blended as 255. A shade laid over
//      the blur (the first-run guide's) goes in the same pass, with blendFill's sums.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine::sdl {

/// (1) How a blur of `radiusPixels` (1 or more) is worked out.
struct BlurShape {
  int halvings = 0;  ///< the frame is filtered at 1 / 2^halvings of its size
  int reach = 1;     ///< each box filter's reach to either side, in those pixels
};
BlurShape blurShape(float radiusPixels);

/// Blurs a 32-bit frame (ARGB8888 or RGB888) in place. Keeps its scratch rows between frames;
/// belongs to one renderer.
class FrameBlur {
 public:
  /// Whether `frame` is pixels this can blur: 32-bit ARGB8888 or RGB888, `width` × `height`.
  static bool canDraw(const SDL_Surface& frame, int width, int height);
  /// Blurs `frame` (locked, or not needing it) by `shape` and lays it over itself tinted by
  /// `tint` (its alpha the layer's), then `shade` over all of it (alpha 0: none).
  void draw(SDL_Surface& frame, BlurShape shape, SDL_Color tint, SDL_Color shade = {});
  /// Frees the scratch memory: floats for every low pixel, twice over, some 7 MB at 2400 × 1080.
  void release();

 private:
  void down(const SDL_Surface& frame, int lowW, int lowH);
  void across(int lowW, int lowH, int reach);
  void alongColumns(const float* from, float* to, int lowW, int lowH, int reach);
  void overFrame(SDL_Surface& frame, int lowW, int lowH, SDL_Color tint, SDL_Color shade);
  /// Low row `lowRow` stretched to the frame's width, in the scratch row of its parity.
  const std::uint16_t* stretched(int lowRow, int lowW, int width);

  std::vector<float> low_, filtered_;     // four channels a pixel, the frame's byte order
  std::vector<std::uint16_t> sums_;       // a row of column sums while going down
  std::vector<int> blockStarts_;          // per low column: the first frame column it stands for
  std::vector<float> blockScales_;        // and one over how many it stands for
  std::vector<float> lineSums_;           // a row of running sums down the columns
  std::vector<std::uint16_t> added_;      // what each low pixel adds, a padding pixel a row
  std::vector<std::uint16_t> stretched_;  // two low rows stretched to the frame's width
  int stretchedRows_[2] = {-1, -1};       // which low row each holds
  std::vector<int> fromColumn_;           // per frame column: the low column left of it
  std::vector<std::uint16_t> columnWeights_;  // and the weight of the one right of it, four lanes
};

}  // namespace engine::sdl
