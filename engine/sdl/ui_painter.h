#pragma once
// Draws a laid-out UI: images with their fills, text meshes, background blurs.
#include <SDL.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/blur_keeping.h"
#include "engine/sdl/blur_pass.h"
#include "engine/sdl/font_set.h"
#include "engine/sdl/glyph_atlas.h"
#include "engine/sdl/glyph_blend.h"
#include "engine/ui.h"

namespace engine {
class Assets;
}

namespace engine::sdl {

class PictureCache;
class ResampledCopies;

/// Paints the nodes of a UiLayout in order onto the current target, which is `frame` (so that a
/// background blur can read what lies beneath it). Fonts are looked for on first text. Belongs to
/// one renderer; main thread only.
class UiPainter {
 public:
  /// `resampled` draws large scaled or tinted pictures on the software renderer.
  UiPainter(SDL_Renderer* renderer, PictureCache& pictures, ResampledCopies& resampled,
            std::ostream& diagnostics);
  ~UiPainter();

  /// Paints the nodes from `firstNode` on; the ones before only pass their progress bars' values
  /// to their fill images, as a full paint would.
  void paint(const Assets& assets, const UiLayout& layout, SDL_Texture* frame, ScreenSize screen,
             std::size_t firstNode = 0);
  /// Paints the nodes after `blurNode` (the first blur) over the frame kept from an earlier one,
  /// when engine/blur_keeping.h lets it stand for this frame's `look` at `timeScale`; otherwise
  /// draws nothing and returns false, and the next paint keeps its first blur's frame as the
  /// picture of `look` while time stands still.
  bool paintOverKept(const Assets& assets, const UiLayout& layout, SDL_Texture* frame,
                     ScreenSize screen, std::size_t blurNode, float timeScale, std::uint64_t look);
  /// The index of the last node whose image (a picture or a plain colour) covers the whole
  /// screen with opaque pixels, so that nothing drawn before it shows; 0 when there is none.
  std::size_t lastCover(const Assets& assets, const UiLayout& layout, ScreenSize screen);
  /// Whether painting `layout` reads back what lies beneath (a background blur does).
  static bool readsBack(const UiLayout& layout);
  /// Rasterises the pictures of the images before `endNode` (hidden under a cover) at their
  /// drawn sizes, until the picture cache's count of rasterisations reaches `stopAt`.
  void warm(const Assets& assets, const UiLayout& layout, std::size_t endNode, int stopAt);
  /// A sprite drawn in this frame (after paintOverKept, before the UI) was drawn from the
  /// stand-in of job `job` (Picture::rasterising).
  void drewStandIn(std::uint64_t job) { standIns_.push_back(job); }
  /// Frame end: drops glyph atlases of sizes no label used for a while (beyond a few, those
  /// not used in the last few frames: an animated caption passes through a size a frame).
  void endFrame();

 private:
  using ComponentIt = std::vector<std::unique_ptr<Component>>::const_iterator;
  /// The plain colour image that `blur` is followed by in its node, when it is blended over the
  /// whole screen (the first-run guide's shade): the blur may lay it in its own pass.
  const Image* shadeAfter(ComponentIt blur, ComponentIt end, const UiNode& node,
                          ScreenSize screen) const;
  bool covers(const Assets& assets, const Image& image, const UiNode& node, ScreenSize screen);
  void paintImage(const Assets& assets, const Image& image, const UiNode& node, ScreenSize screen);
  void paintText(const Assets& assets, const TextLabel& label, const UiNode& node,
                 ScreenSize screen);
  GlyphAtlas* atlas(const Assets& assets, int pixelSize);

  struct Atlas {
    std::unique_ptr<GlyphAtlas> atlas;
    std::uint64_t lastUsed = 0;
  };
  SDL_Renderer* renderer_;
  bool software_;
  PictureCache& pictures_;
  ResampledCopies& resampled_;
  std::ostream& diagnostics_;
  BlurPass blur_;
  BlurKeeping keeping_;
  std::optional<std::uint64_t> toKeep_;  // the look the next blur painted is kept as
  std::vector<std::uint64_t> standIns_;  // the jobs of stand-ins drawn so far this frame
  std::unique_ptr<FontSet> fonts_;
  std::map<int, Atlas> atlases_;
  std::uint64_t frame_ = 0;
  std::vector<SDL_Vertex> vertices_;  // scratch, kept to spare allocations
  std::vector<int> indices_;
  std::vector<GlyphCopy> glyphs_;  // scratch: the glyphs of a label that go straight into the frame
};

}  // namespace engine::sdl
