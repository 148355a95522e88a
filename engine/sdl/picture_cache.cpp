#include "engine/sdl/picture_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <tuple>
#include <utility>

#include "engine/assets.h"

namespace engine::sdl {

namespace {

constexpr float kRescaleRatio = 1.15f;        // re-rasterise beyond this change of size
constexpr std::uint64_t kUnusedFrames = 600;  // about ten seconds at 60 frames a second
constexpr std::size_t kRastersPerPicture = 3;
// A growing effect (several explosions at once, each at its own size) needs a raster per step
// of kRescaleRatio; with only three it would rasterise again nearly every frame. Small rasters
// cost little memory, so a picture keeps many of them.
constexpr std::size_t kSmallRastersPerPicture = 32;
constexpr int kSmallRasterPixels = 256 * 256;
// Closer to its own aspect than this, a picture is drawn unstretched; further, it is rasterised
// stretched, because the software renderer stretches a copy every frame at several times the
// cost of a plain one.
constexpr float kStretchRatio = 1.02f;

float ratioBetween(float a, float b) {
  return a > b ? a / b : b / a;
}

// The first number in `text` at or after `from`.
float numberAt(std::string_view text, std::size_t from) {
  while (from < text.size() && !(std::isdigit(static_cast<unsigned char>(text[from])) ||
                                 text[from] == '.' || text[from] == '-'))
    ++from;
  float value = 0;
  std::from_chars(text.data() + from, text.data() + text.size(), value);
  return value;
}

// The value of attribute `name` in the tag `tag`, or empty.
std::string_view attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t eq = at + name.size();
    while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
    if (!startsWord || eq >= tag.size() || tag[eq] != '=') continue;
    const std::size_t open = tag.find_first_of("\"'", eq);
    if (open == std::string_view::npos) return {};
    const std::size_t close = tag.find(tag[open], open + 1);
    if (close == std::string_view::npos) return {};
    return tag.substr(open + 1, close - open - 1);
  }
  return {};
}

}  // namespace

Vec2 svgNaturalSize(std::string_view svg) {
  const std::size_t start = svg.find("<svg");
  if (start == std::string_view::npos) return {};
  const std::size_t end = svg.find('>', start);
  const std::string_view tag =
      svg.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  const std::string_view w = attribute(tag, "width"), h = attribute(tag, "height");
  // Percentages are relative to a viewport the picture does not have: use the viewBox then.
  if (!w.empty() && !h.empty() && w.find('%') == std::string_view::npos &&
      h.find('%') == std::string_view::npos)
    return {numberAt(w, 0), numberAt(h, 0)};
  const std::string_view box = attribute(tag, "viewBox");
  if (box.empty()) return {};
  // "minX minY width height", separated by spaces or commas.
  std::size_t at = 0;
  float values[4] = {};
  for (float& v : values) {
    while (at < box.size() && (std::isspace(static_cast<unsigned char>(box[at])) || box[at] == ','))
      ++at;
    v = numberAt(box, at);
    while (at < box.size() &&
           !(std::isspace(static_cast<unsigned char>(box[at])) || box[at] == ','))
      ++at;
  }
  return {values[2], values[3]};
}

PictureCache::PictureCache(SDL_Renderer* renderer, std::ostream& diagnostics)
    : renderer_(renderer), diagnostics_(diagnostics) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
    maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
}

PictureCache::Entry PictureCache::load(const Assets& assets, const std::string& picture) {
  Entry entry;
  const auto bytes = assets.read(picture);
  if (!bytes) {
    diagnostics_ << "picture not found: " << picture << "\n";
    entry.missing = true;
    return entry;
  }
  entry.natural = svgNaturalSize(*bytes);
  if (entry.natural.x <= 0 || entry.natural.y <= 0) {
    // No size in the root element: the rasteriser knows the document's own size.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    SurfacePtr surface(IMG_LoadSVG_RW(rw));
    SDL_RWclose(rw);
    if (!surface) {
      diagnostics_ << "picture unreadable: " << picture << ": " << IMG_GetError() << "\n";
      entry.missing = true;
      return entry;
    }
    entry.natural = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
  }
  return entry;
}

namespace {
bool rowOpaque(const SDL_Surface* argb, int y) {
  const auto* row =
      reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
  return std::all_of(row, row + argb->w, [](Uint32 pixel) { return (pixel >> 24) == 255; });
}

// The longest run of rows without a transparent pixel, as [top, bottom).
std::pair<int, int> opaqueRows(const SDL_Surface* argb) {
  std::pair<int, int> best{0, 0};
  for (int y = 0, start = 0; y <= argb->h; ++y) {
    if (y < argb->h && rowOpaque(argb, y)) continue;
    if (y - start > best.second - best.first) best = {start, y};
    start = y + 1;
  }
  return best;
}

void mirror(SDL_Surface* argb) {
  for (int y = 0; y < argb->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(argb->pixels) + y * argb->pitch);
    std::reverse(row, row + argb->w);
  }
}
}  // namespace

PictureCache::Raster PictureCache::rasterise(const Assets& assets, const std::string& picture,
                                             Vec2 pixelSize, float stretch, bool mirrored) {
  Raster raster{nullptr, nullptr, false, 0, 0, 0, stretch, frame_};
  const auto bytes = assets.read(picture);
  if (!bytes) return raster;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  // Both sides given: the rasteriser keeps the aspect and fits the smaller scale, which is ours.
  SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, static_cast<int>(std::ceil(pixelSize.x)),
                                         static_cast<int>(std::ceil(pixelSize.y))));
  SDL_RWclose(rw);
  ++rasterisations_;
  if (!surface) {
    diagnostics_ << "picture unreadable: " << picture << ": " << IMG_GetError() << "\n";
    return raster;
  }
  // In the frame's own pixel format, so that copies need no conversion.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) return raster;
  if (stretch != 1) {
    const int w =
        static_cast<int>(std::lround(static_cast<float>(argb->w) * std::min(1.0f, 1 / stretch)));
    const int h =
        static_cast<int>(std::lround(static_cast<float>(argb->h) * std::min(1.0f, stretch)));
    SurfacePtr stretched(SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                                        SDL_PIXELFORMAT_ARGB8888));
    if (!stretched || SDL_SoftStretchLinear(argb.get(), nullptr, stretched.get(), nullptr) != 0)
      return raster;
    argb = std::move(stretched);
  }
  if (mirrored) mirror(argb.get());
  raster.texture.reset(SDL_CreateTextureFromSurface(renderer_, argb.get()));
  if (!raster.texture) return raster;
  SDL_SetTextureBlendMode(raster.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(raster.texture.get(), SDL_ScaleModeLinear);
  std::tie(raster.opaqueTop, raster.opaqueBottom) = opaqueRows(argb.get());
  raster.opaque = raster.opaqueTop == 0 && raster.opaqueBottom == argb->h;
  return raster;
}

Picture PictureCache::get(const Assets& assets, const std::string& picture, Vec2 pixels,
                          bool mirrored) {
  auto it = entries_.find(picture);
  if (it == entries_.end()) it = entries_.emplace(picture, load(assets, picture)).first;
  Entry& entry = it->second;
  if (entry.missing) return {};
  // Rasterise at the larger of the two scales the drawing needs, so neither side is soft.
  const float limit =
      static_cast<float>(maxTextureSize_) / std::max(entry.natural.x, entry.natural.y);
  const float wanted = std::clamp(
      std::max(std::fabs(pixels.x) / entry.natural.x, std::fabs(pixels.y) / entry.natural.y),
      1.0f / std::min(entry.natural.x, entry.natural.y), limit);
  const float across = std::fabs(pixels.x) / entry.natural.x;
  const float down = std::fabs(pixels.y) / entry.natural.y;
  const float stretch =
      across > 0 && down > 0 && ratioBetween(down, across) > kStretchRatio ? down / across : 1.0f;
  Raster* best = nullptr;
  for (Raster& r : entry.rasters) {
    const float ratio = r.scale > wanted ? r.scale / wanted : wanted / r.scale;
    if (ratio <= kRescaleRatio && ratioBetween(r.stretch, stretch) <= kStretchRatio &&
        (!best || std::fabs(r.scale - wanted) < std::fabs(best->scale - wanted)))
      best = &r;
  }
  if (!best) {
    Raster raster = rasterise(assets, picture, entry.natural * wanted, stretch, false);
    if (!raster.texture) {
      entry.missing = true;
      return {};
    }
    raster.scale = wanted;
    int w = 0, h = 0;
    SDL_QueryTexture(raster.texture.get(), nullptr, nullptr, &w, &h);
    const std::size_t keep =
        w * h <= kSmallRasterPixels ? kSmallRastersPerPicture : kRastersPerPicture;
    while (entry.rasters.size() >= keep) {
      auto oldest = std::min_element(
          entry.rasters.begin(), entry.rasters.end(),
          [](const Raster& a, const Raster& b) { return a.lastUsed < b.lastUsed; });
      entry.rasters.erase(oldest);
    }
    entry.rasters.push_back(std::move(raster));
    best = &entry.rasters.back();
  }
  best->lastUsed = frame_;
  if (!mirrored) return {best->texture.get(), best->opaque, best->opaqueTop, best->opaqueBottom};
  if (!best->mirrored)
    best->mirrored = std::move(
        rasterise(assets, picture, entry.natural * best->scale, best->stretch, true).texture);
  return {best->mirrored.get(), best->opaque, best->opaqueTop, best->opaqueBottom};
}

void PictureCache::endFrame() {
  ++frame_;
  for (auto& [name, entry] : entries_)
    std::erase_if(entry.rasters,
                  [&](const Raster& r) { return frame_ - r.lastUsed > kUnusedFrames; });
}

}  // namespace engine::sdl
