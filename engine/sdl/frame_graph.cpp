/*
 * Draws recent frame lengths as bars growing up from the bottom of a translucent panel. Bars are
 * first sorted into one list per colour, so that each colour goes out in a single fill call, and
 * the two target lines come last, on top of the bars.
 */
#include "engine/sdl/frame_graph.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
constexpr double kTopSeconds = 1.0 / 30;  // the graph's height: two frames at 60 Hz
constexpr double kLines[2] = {1.0 / 120, 1.0 / 60};
constexpr SDL_Color kColours[3] = {{80, 220, 90, 255}, {240, 210, 60, 255}, {240, 70, 60, 255}};
}  // namespace

void FrameGraph::draw(SDL_Renderer* renderer, const FrameStats& stats, int screenHeight) {
  // Two pixels a frame and a fifth of a 720-pixel screen high, larger on larger screens.
  const int unit = std::max(1, screenHeight / 720);
  // A 1440-pixel screen gives a unit of 2: bars 4 wide, a panel 288 high, a margin of 16.
  const int barWidth = 2 * unit, height = 144 * unit, margin = 8 * unit;
  const std::vector<float> lengths = stats.recent();
  const int width = barWidth * static_cast<int>(FrameStats::kRecent);
  const int bottom = margin + height;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 160);
  const SDL_Rect back{margin, margin, width, height};
  SDL_RenderFillRect(renderer, &back);
  for (auto& bars : bars_) bars.clear();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const double seconds = lengths[i];
    // Lengths past the top are cut to the full height. With a height of 144, a frame of 1/60 s
    // gives 72 pixels.
    const int h = static_cast<int>(
        std::lround(std::min(seconds, kTopSeconds) / kTopSeconds * static_cast<double>(height)));
    const int colour = seconds <= kLines[0] ? 0 : seconds <= kLines[1] ? 1 : 2;
    // A one-pixel gap parts the bars once the unit exceeds 1; two-pixel bars touch.
    bars_[colour].push_back(
        {margin + barWidth * static_cast<int>(i), bottom - h, barWidth - (unit > 1), h});
  }
  for (int c = 0; c < 3; ++c) {
    SDL_SetRenderDrawColor(renderer, kColours[c].r, kColours[c].g, kColours[c].b, 255);
    SDL_RenderFillRects(renderer, bars_[c].data(), static_cast<int>(bars_[c].size()));
  }
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 200);
  for (double line : kLines) {
    const int y = bottom - static_cast<int>(std::lround(line / kTopSeconds * height));
    const SDL_Rect rule{margin, y, width, unit};
    SDL_RenderFillRect(renderer, &rule);
  }
}

}  // namespace engine::sdl
