#pragma once
// SVG pictures rasterised at the size the screen shows them, kept as textures.
#include <SDL.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/sdl/sdl_handles.h"

namespace engine {
class Assets;
}

namespace engine::sdl {

/// The natural size of an SVG document in its user units (its width and height, else its
/// viewBox), or {0, 0} when the root element says neither.
Vec2 svgNaturalSize(std::string_view svg);

/// A rasterised picture: its texture, and whether every pixel of it is opaque (it can then be
/// copied without blending, which the software renderer does several times faster).
struct Picture {
  SDL_Texture* texture = nullptr;
  bool opaque = false;
  /// The longest run of texture rows, `top` up to but not including `bottom`, with no
  /// transparent pixel: a picture with soft edges (the sky, the sea) copies those rows unblended.
  int opaqueTop = 0, opaqueBottom = 0;
};

/// Textures of SVG pictures by (picture, pixel size). A picture is rasterised again only when the
/// size it is drawn at moves more than 15% away from every texture kept for it, so that it stays
/// sharp without being rasterised every frame; textures unused for a while are freed. Belongs to
/// one renderer; main thread only.
class PictureCache {
 public:
  PictureCache(SDL_Renderer* renderer, std::ostream& diagnostics);

  /// `picture` ("art/world/ship0.svg") rasterised for drawing at `pixels` (width, height), or
  /// its mirror image left to right; no texture when the picture is missing or unreadable (said
  /// once on the diagnostics stream).
  Picture get(const Assets& assets, const std::string& picture, Vec2 pixels, bool mirrored = false);
  /// Frame end: frees textures not drawn for the last few seconds.
  void endFrame();
  /// How many times pictures were rasterised so far (for tests and benchmarks).
  int rasterisations() const { return rasterisations_; }

 private:
  struct Raster {
    TexturePtr texture;
    TexturePtr mirrored;  ///< made on first request
    bool opaque;
    int opaqueTop, opaqueBottom;  ///< as in Picture
    float scale;                  ///< pixels per SVG user unit, the larger of the two sides
    float stretch;  ///< vertical over horizontal scale: 1 for a picture kept at its own aspect
    std::uint64_t lastUsed;
  };
  struct Entry {
    Vec2 natural;
    bool missing = false;
    std::vector<Raster> rasters;
  };
  Entry load(const Assets& assets, const std::string& picture);
  /// A new raster (or its mirror image), or one without texture when the picture cannot be read.
  /// `pixelSize` keeps the picture's aspect; a `stretch` other than 1 then squeezes the side
  /// with the smaller scale, so that a stretched picture is copied one-to-one.
  Raster rasterise(const Assets& assets, const std::string& picture, Vec2 pixelSize, float stretch,
                   bool mirrored);

  SDL_Renderer* renderer_;
  std::ostream& diagnostics_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t frame_ = 0;
  int rasterisations_ = 0;
  int maxTextureSize_ = 8192;
};

}  // namespace engine::sdl
