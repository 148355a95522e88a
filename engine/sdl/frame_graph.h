#pragma once
// The developer's on-screen frame graph: the last frames' lengths as bars.
#include <SDL.h>

#include <vector>

#include "engine/frame_stats.h"

namespace engine::sdl {

/// Draws the last FrameStats::kRecent frames' lengths as bars in the screen's top-left corner,
/// over lines at 8.3 ms (120 Hz) and 16.7 ms (60 Hz): green within the first, yellow within the
/// second, red beyond. Onto the current target, after the frame. Main thread only.
class FrameGraph {
 public:
  void draw(SDL_Renderer* renderer, const FrameStats& stats, int screenHeight);

 private:
  std::vector<SDL_Rect> bars_[3];  // scratch by colour, kept to spare allocations
};

}  // namespace engine::sdl
