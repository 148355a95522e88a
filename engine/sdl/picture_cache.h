#pragma once
// SVG pictures rasterised at the size the screen shows them, kept as textures.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "engine/sdl/raster_worker.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/svg_raster.h"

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
  /// The picture's own pixels, never mirrored, kept on the software renderer for all but tiny
  /// pictures, which are then blended straight into the frame (see ResampledCopies); else null.
  /// They are the texture's own memory, not a copy. Valid until the cache's next endFrame.
  const SDL_Surface* pixels = nullptr;
  /// The job still rasterising it aside, drawn from a stand-in (or, with no texture, not at all)
  /// until the full picture comes; 0 when this is the picture itself.
  std::uint64_t rasterising = 0;
};

/// Textures of SVG pictures by (picture, pixel size). A picture is rasterised again only when the
/// size it is drawn at moves more than 15% away from every texture kept for it, so that it stays
/// sharp without being rasterised every frame; textures unused for a while are freed. With
/// `aside`, rasterisation runs on a thread of its own: a picture asked for before its pixels
/// are ready is drawn from a quarter-size stand-in for the frame or two until they come (at a
/// frame end). Without, every picture is ready when asked for, the same every run (screenshots,
/// tests). Over its budget, the cache frees the large textures drawn least lately among those not
/// drawn for half a second, until it is within it again. Belongs to one renderer; used from the
/// renderer's thread only.
class PictureCache {
 public:
  PictureCache(SDL_Renderer* renderer, std::ostream& diagnostics, bool aside = false);

  /// `picture` ("art/world/ship0.svg") rasterised for drawing at `pixels` (width, height), or
  /// its mirror image left to right; no texture when the picture is missing or unreadable (said
  /// once on the diagnostics stream). The texture holds only the `span` of the picture's width
  /// (`pixels` is still the whole picture's size).
  Picture get(const Assets& assets, const std::string& picture, Vec2 pixels, bool mirrored = false,
              PictureSpan span = {});
  /// Readies what `get` would return, to be drawn later (a picture hidden for now): rasterised
  /// at once, or asked of the thread.
  void prepare(const Assets& assets, const std::string& picture, Vec2 pixels, bool mirrored,
               PictureSpan span = {});
  /// Frame end: frees textures not drawn for the last few seconds (over the budget, for the last
  /// half second), takes in finished pictures.
  void endFrame();
  /// Frame end of a frame that drew none of its pictures (one kept from before): takes in
  /// finished pictures, and leaves every texture as old as it was, so that a long pause does not
  /// free the pictures its scene is drawn with again.
  void endStillFrame();
  /// The bytes of texture the cache aims to hold: over them, large textures not drawn in the last
  /// half second go, least lately drawn first (those drawn lately, and small ones, stay whatever
  /// they hold). Unset: no bound.
  void setBudget(std::size_t bytes) { budgetBytes_ = bytes; }
  /// The bytes of pixels its textures hold now (stand-ins and mirror images included).
  std::size_t bytes() const;
  /// Whether job `job` (Picture::rasterising) is still rasterising, its picture not come yet.
  bool rasterising(std::uint64_t job) const { return jobPictures_.count(job) > 0; }
  /// How many full-size rasterisations have finished so far (for tests and benchmarks).
  int rasterisations() const { return rasterisations_; }

 private:
  struct Raster {
    TexturePtr texture;   ///< null until the first pixels (stand-in or full) are there
    TexturePtr mirrored;  ///< made on first request
    SurfacePtr pixels;    ///< see Picture::pixels
    bool mirrorWanted = false;
    bool opaque = false;
    int opaqueTop = 0, opaqueBottom = 0;  ///< as in Picture
    float scale = 0;                      ///< pixels per SVG user unit, the larger of the two sides
    float stretch = 1;  ///< vertical over horizontal scale: 1 for a picture kept at its own aspect
    PictureSpan span;   ///< the part of the picture's width it holds
    std::uint64_t lastUsed = 0;
    std::uint64_t job = 0;        ///< while the thread rasterises it at full size, the job's number
    std::uint64_t mirrorJob = 0;  ///< the same for its mirror image, asked for later
  };
  struct Entry {
    std::string svg;  ///< the document, kept for each size it is rasterised at
    Vec2 natural;
    bool missing = false;
    std::vector<Raster> rasters;
  };
  Entry load(const Assets& assets, const std::string& picture);
  Entry* entryOf(const Assets& assets, const std::string& picture);
  /// The raster kept for drawing at `pixels`, made (or asked for) when there is none.
  Raster* rasterFor(const std::string& picture, Entry& entry, Vec2 pixels, PictureSpan span);
  /// A texture of `pixels` that blends and filters as every picture does; with `lendsPixels`,
  /// one whose memory lends itself to the kept pixels (the software renderer's).
  TexturePtr textureOf(SDL_Surface& pixels, bool lendsPixels = false);
  /// Frees rasters not drawn lately, least lately drawn first, until the cache is in budget.
  void keepToBudget();
  std::uint64_t submit(const std::string& picture, const Entry& entry, const Raster& raster,
                       bool mirrored);
  /// Makes `raster`'s textures from `pixels`; false when there are none. A `standIn`'s pixels
  /// are kept on the software renderer whatever their size, so that its stretched drawing costs
  /// no more than the picture's own.
  bool upload(Raster& raster, SvgRaster pixels, bool mirroredToo, bool standIn = false);
  void collectFinished();

  SDL_Renderer* renderer_;
  std::ostream& diagnostics_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t frame_ = 0;
  int rasterisations_ = 0;
  int maxTextureSize_ = 8192;
  bool keepPixels_ = false;  // on the software renderer
  double churnPixels_ = 0;   // pixels of rasters made or freed since memory last went back
  std::size_t budgetBytes_ = SIZE_MAX;
  std::unique_ptr<RasterWorker> worker_;
  std::uint64_t lastJob_ = 0;
  std::unordered_map<std::uint64_t, std::string> jobPictures_;  // job number → picture
  std::vector<RasterWorker::Done> finished_;                    // scratch of collectFinished
};

}  // namespace engine::sdl
