// Any bytes as a picture: the real cache reads it, then rasterises it at a few sizes, mirrored
// too; it draws or says once that it cannot, and never crashes or hangs.
#include <SDL.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets.h"
#include "engine/sdl/picture_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ironwake-fuzz-picture-" + std::to_string(getpid()));
    fs::create_directories(r / "art");
    return r;
  }();
  static SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  static SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  // SDL keeps each thread's error text in a buffer made on its first error and never freed:
  // made here, before any input, it is not taken for a leak of one.
  static const bool warmed = (SDL_SetError("none yet"), true);
  (void)warmed;
  if (!renderer) __builtin_trap();
  std::ofstream(root / "art/fuzz.svg", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const engine::Assets assets({root});
  std::ostringstream diagnostics;
  engine::sdl::PictureCache cache(renderer, diagnostics);
  for (const engine::Vec2 pixels :
       {engine::Vec2{64, 64}, engine::Vec2{300, 40}, engine::Vec2{-20, 0}}) {
    cache.get(assets, "art/fuzz.svg", pixels);
    cache.get(assets, "art/fuzz.svg", pixels, /*mirrored=*/true);
  }
  cache.endFrame();
  return 0;
}
