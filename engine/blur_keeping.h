#pragma once
// A background blur drawn again from its last picture while nothing it shows can have changed.
//
//   1. A look is one number for all that a frame draws up to and including its first background
//      blur: the screen size, the camera, every live sprite (picture, size, pivot, tint, flips,
//      order, placement), every UI node up to the blur with what it draws (pictures, colours,
//      fills, texts, the mesh effects on them, bar values), and the blur's own radius and tint.
//      Beside it, the pictures drawn up to the blur from stand-ins, by the number of the job
//      rasterising them aside: one that comes changes what is drawn without any field changing.
//      A picture that comes and is drawn only after the blur (the panel's own, just opened)
//      changes nothing the kept picture shows.
//   2. The kept picture is drawn in place of all that only while the time scale is 0, the look is
//      the one the picture was made with and none of its stand-ins' pictures has come. Anything
//      else remakes it: time running, a resize, a language change (its texts), a picture beneath
//      coming, any sprite or node beneath changed.
//   3. Nodes drawn after the blur (the panel itself) are not part of the look: they are drawn
//      every frame over the kept picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/screen.h"

namespace engine {

class Scene;
class UiLayout;

/// The index in `layout` of the first node with a live BackgroundBlur, or nothing.
std::optional<std::size_t> firstBlurNode(const UiLayout& layout);

/// The look (1) of `scene` laid out as `layout` on `screen`, up to node `blurNode`.
std::uint64_t lookBeneath(const Scene& scene, const UiLayout& layout, std::size_t blurNode,
                          ScreenSize screen);

/// The rule (2): which look the kept picture shows, and whether it may be drawn again.
class BlurKeeping {
 public:
  /// Whether the kept picture may stand for a frame of `look` at `timeScale`; `arrived` tells
  /// whether the picture a job was rasterising has come since.
  bool keeps(float timeScale, std::uint64_t look,
             const std::function<bool(std::uint64_t job)>& arrived) const {
    return timeScale == 0 && kept_ && kept_->look == look &&
           std::none_of(kept_->standIns.begin(), kept_->standIns.end(), arrived);
  }
  /// A picture of `look` was just made and kept, with the pictures of `standIns` (jobs still
  /// rasterising) drawn beneath from their stand-ins.
  void made(std::uint64_t look, std::vector<std::uint64_t> standIns) {
    kept_ = Kept{look, std::move(standIns)};
  }
  /// The kept picture is gone (freed, or not kept).
  void forget() { kept_.reset(); }

 private:
  struct Kept {
    std::uint64_t look;
    std::vector<std::uint64_t> standIns;
  };
  std::optional<Kept> kept_;
};

}  // namespace engine
