#pragma once
// The screen's size, which layout, input and the platform all speak of.

namespace engine {

/// Screen size in pixels.
struct ScreenSize {
  int width = 1280;
  int height = 720;
};

}  // namespace engine
