#include "engine/sdl/picture_cache.h"

#include <SDL_image.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "engine/assets.h"
#include "engine/number_text.h"

namespace engine::sdl {

namespace {

constexpr float kRescaleRatio = 1.15f;        // re-rasterise beyond this change of size
constexpr std::uint64_t kUnusedFrames = 600;  // about ten seconds at 60 frames a second
// Over budget: large rasters not drawn for this long go, least lately drawn first (a blast's
// sizes once it has grown past them, a panel closed). Small ones cost little to keep and are the
// likeliest to come back at once (pickups, a submarine turning).
constexpr std::uint64_t kUnusedFramesOverBudget = 30;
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
// Drawn meanwhile, a picture waiting for the worker stands in rasterised at this part of its
// size: a sixteenth of the pixels, a sixteenth of the time.
constexpr float kStandInScale = 0.25f;
// Pictures whose pixels are kept beside their texture on the software renderer (as the texture's
// own memory), to be blended straight into the frame: all but the tiny.
constexpr int kKeptMinPixels = 64 * 64;

// Pictures are read whole and rasterised on the CPU, so what one may hold is capped at load: the
// game's largest is about 10 KiB with some 3,000 numbers, and a path of 10,000 segments already
// takes an eighth of a second to rasterise at full screen (render_bench).
constexpr std::size_t kMostPictureBytes = 256 << 10;
constexpr std::size_t kMostPictureNumbers = 20000;
// The game's art keeps within a few thousand units; a path reaching far beyond its picture (say
// to 1e61) keeps SDL_image's rasteriser dashing along it for minutes.
constexpr double kLargestPictureNumber = 100000;
// SDL_image dashes a stroke along its whole length, on the screen or not, a few microseconds a
// dash: a dash of 1 along a path 100,000 units long takes seconds. A picture's numbers times its
// farthest number bound its strokes' length, so that over its shortest dash bounds its dashes;
// the game's own art keeps under 44,000.
constexpr double kMostDashReach = 100000;

// The shortest mean length of a dash or gap in `svg`'s dash patterns, or 0 when nothing is dashed.
double shortestDash(std::string_view svg) {
  constexpr std::string_view kDashes = "stroke-dasharray";
  double shortest = 0;
  for (std::size_t at = svg.find(kDashes); at != std::string_view::npos;
       at = svg.find(kDashes, at + 1)) {
    // The list runs from after `="`, `='` or `:` to the quote, `;` or `>` that ends it.
    const std::size_t from = svg.find_first_not_of("=:\"' \t\r\n", at + kDashes.size());
    if (from == std::string_view::npos) break;
    const std::size_t end = svg.find_first_of("\"';>", from);
    const std::string_view list =
        svg.substr(from, end == std::string_view::npos ? end : end - from);
    double length = 0;
    int count = 0;
    for (const char* c = list.data(); c < list.data() + list.size();) {
      double value = 0;
      const auto [next, error] = readNumber(c, list.data() + list.size(), value);
      if (error == std::errc() && next > c) {
        length += std::fabs(value);
        ++count;
        c = next;
      } else {
        ++c;
      }
    }
    if (length > 0 && (shortest == 0 || length / count < shortest)) shortest = length / count;
  }
  return shortest;
}

// Why `svg` is no picture this game draws, or empty. One pass reads its numbers, counting them
// and checking how far out they reach; a colour's hex digits are no number.
std::string pictureProblem(std::string_view svg) {
  if (svg.empty()) return "an empty file";
  if (svg.size() > kMostPictureBytes) return "larger than 256 KiB";
  const auto digit = [&](std::size_t at) {
    return std::isdigit(static_cast<unsigned char>(svg[at])) != 0;
  };
  std::size_t numbers = 0;
  bool far = false;
  double farthest = 0;
  for (std::size_t at = 0; at < svg.size(); ++at) {
    if (svg[at] == '#') {
      while (at + 1 < svg.size() && std::isxdigit(static_cast<unsigned char>(svg[at + 1]))) ++at;
      continue;
    }
    const bool starts =
        (digit(at) || svg[at] == '.') && (at == 0 || (!digit(at - 1) && svg[at - 1] != '.'));
    if (!starts) continue;
    ++numbers;
    double value = 0;
    const auto [end, error] = readNumber(svg.data() + at, svg.data() + svg.size(), value);
    far = far || error == std::errc::result_out_of_range ||
          (error == std::errc() && std::fabs(value) > kLargestPictureNumber);
    if (error == std::errc()) farthest = std::max(farthest, std::fabs(value));
    if (end > svg.data() + at) at = static_cast<std::size_t>(end - svg.data()) - 1;
  }
  if (numbers > kMostPictureNumbers) return "more than 20,000 numbers, too complex to draw";
  if (far) return "a number beyond 100,000, too far out to draw";
  if (const double dash = shortestDash(svg);
      dash > 0 && static_cast<double>(numbers) * farthest / dash > kMostDashReach)
    return "dashes too fine for how far its strokes reach, too many to draw";
  return {};
}

// Rasters of this many pixels made or freed since the last time free memory went back to the
// system: a nuclear blast leaves some twenty megabytes of freed pixels and rasteriser scratch
// behind in the allocator's arenas (the rasterising thread has one of its own).
constexpr double kReturnMemoryAfterPixels = 2e6;

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

double pixelsOf(const SDL_Surface* s) {
  return s ? static_cast<double>(s->w) * static_cast<double>(s->h) : 0;
}

std::size_t bytesOf(SDL_Texture* texture) {
  int w = 0, h = 0;
  if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}

// A texture of the software renderer is a surface of its own, and a streaming one hands out that
// surface's memory to a lock (where it stays for the texture's life): a surface over that memory
// reads the picture's pixels without a second copy of them. Must go before the texture.
SurfacePtr pixelsLentBy(SDL_Texture* texture) {
  int w = 0, h = 0, pitch = 0;
  void* pixels = nullptr;
  if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 ||
      SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
    return nullptr;
  SDL_UnlockTexture(texture);
  return SurfacePtr(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888));
}

float ratioBetween(float a, float b) {
  return a > b ? a / b : b / a;
}

// The first number in `text` at or after `from`.
float numberAt(std::string_view text, std::size_t from) {
  while (from < text.size() && !(std::isdigit(static_cast<unsigned char>(text[from])) ||
                                 text[from] == '.' || text[from] == '-'))
    ++from;
  float value = 0;
  readNumber(text.data() + from, text.data() + text.size(), value);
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

PictureCache::PictureCache(SDL_Renderer* renderer, std::ostream& diagnostics, bool aside)
    : renderer_(renderer), diagnostics_(diagnostics) {
  if (aside) worker_ = std::make_unique<RasterWorker>();
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0)
      maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
    keepPixels_ = info.flags & SDL_RENDERER_SOFTWARE;
  }
}

PictureCache::Entry PictureCache::load(const Assets& assets, const std::string& picture) {
  Entry entry;
  const auto bytes = assets.read(picture);
  if (!bytes) {
    diagnostics_ << "picture not found: " << picture << "\n";
    entry.missing = true;
    return entry;
  }
  entry.svg = std::move(*bytes);
  if (const std::string problem = pictureProblem(entry.svg); !problem.empty()) {
    diagnostics_ << "picture unreadable: " << picture << ": " << problem << "\n";
    entry.missing = true;
    return entry;
  }
  entry.natural = svgNaturalSize(entry.svg);
  // The size is what every raster is scaled from: without one the rasteriser would pick its own,
  // as large as the shapes reach.
  const auto sized = [](float side) { return side >= 1 && side <= kMostRasterSide; };
  if (!sized(entry.natural.x) || !sized(entry.natural.y)) {
    diagnostics_ << "picture unreadable: " << picture
                 << ": its <svg> element gives no size (width and height, or a viewBox) from 1 to "
                    "16384\n";
    entry.missing = true;
  }
  return entry;
}

TexturePtr PictureCache::textureOf(SDL_Surface& pixels, bool lendsPixels) {
  TexturePtr texture;
  if (lendsPixels) {
    texture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, pixels.w, pixels.h));
    if (texture && SDL_UpdateTexture(texture.get(), nullptr, pixels.pixels, pixels.pitch) != 0)
      texture.reset();
  } else {
    texture.reset(SDL_CreateTextureFromSurface(renderer_, &pixels));
  }
  if (texture) {
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
  }
  return texture;
}

bool PictureCache::upload(Raster& raster, SvgRaster pixels, bool mirroredToo, bool standIn) {
  if (!pixels.argb) return false;
  SDL_Surface& argb = *pixels.argb;
  const bool keep = keepPixels_ && (standIn || argb.w * argb.h >= kKeptMinPixels);
  TexturePtr texture = textureOf(argb, keep);
  if (!texture) return false;
  SurfacePtr kept = keep ? pixelsLentBy(texture.get()) : nullptr;
  TexturePtr mirrored;
  if (mirroredToo) {
    mirrorSurface(argb);
    mirrored = textureOf(argb);
  }
  raster.pixels = std::move(kept);  // before the texture it may have read
  raster.texture = std::move(texture);
  raster.mirrored = std::move(mirrored);
  raster.opaque = pixels.opaque;
  raster.opaqueTop = pixels.opaqueTop;
  raster.opaqueBottom = pixels.opaqueBottom;
  return true;
}

std::uint64_t PictureCache::submit(const std::string& picture, const Entry& entry,
                                   const Raster& raster, bool mirrored) {
  const std::uint64_t job = ++lastJob_;
  jobPictures_.emplace(job, picture);
  worker_->submit(
      {job, entry.svg, entry.natural * raster.scale, raster.stretch, mirrored, raster.span});
  return job;
}

PictureCache::Entry* PictureCache::entryOf(const Assets& assets, const std::string& picture) {
  auto it = entries_.find(picture);
  if (it == entries_.end()) it = entries_.emplace(picture, load(assets, picture)).first;
  return it->second.missing ? nullptr : &it->second;
}

PictureCache::Raster* PictureCache::rasterFor(const std::string& picture, Entry& entry, Vec2 pixels,
                                              PictureSpan span) {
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
        r.span == span && (!best || std::fabs(r.scale - wanted) < std::fabs(best->scale - wanted)))
      best = &r;
  }
  if (best) return best;

  Raster raster;
  raster.scale = wanted;
  raster.stretch = stretch;
  raster.span = span;
  const Vec2 size = entry.natural * wanted;
  if (worker_) {
    raster.job = submit(picture, entry, raster, false);
  } else {
    SvgRaster made = rasteriseSvg(entry.svg, size, stretch, false, span);
    ++rasterisations_;
    if (!made.argb) diagnostics_ << "picture unreadable: " << picture << ": " << made.error << "\n";
    const bool rasterised = made.argb != nullptr;
    if (!upload(raster, std::move(made), false)) {
      if (rasterised)
        diagnostics_ << "picture not drawn: " << picture << ": " << SDL_GetError() << "\n";
      entry.missing = true;
      return nullptr;
    }
  }
  const std::size_t keep =
      size.x * (span.to - span.from) * size.y <= static_cast<float>(kSmallRasterPixels)
          ? kSmallRastersPerPicture
          : kRastersPerPicture;
  while (entry.rasters.size() >= keep) {
    auto oldest =
        std::min_element(entry.rasters.begin(), entry.rasters.end(),
                         [](const Raster& a, const Raster& b) { return a.lastUsed < b.lastUsed; });
    entry.rasters.erase(oldest);
  }
  raster.lastUsed = frame_;
  entry.rasters.push_back(std::move(raster));
  return &entry.rasters.back();
}

Picture PictureCache::get(const Assets& assets, const std::string& picture, Vec2 pixels,
                          bool mirrored, PictureSpan span) {
  Entry* entry = entryOf(assets, picture);
  Raster* raster = entry ? rasterFor(picture, *entry, pixels, span) : nullptr;
  if (!raster) return {};
  raster->lastUsed = frame_;
  const Vec2 size = entry->natural * raster->scale;
  if (!raster->texture) {
    // Wanted now, still with the worker: a small stand-in, drawn stretched until it comes.
    upload(*raster,
           rasteriseSvg(entry->svg, size * kStandInScale, raster->stretch, false, raster->span),
           false, true);
    if (!raster->texture) {
      Picture pending;  // nothing to draw until it comes
      pending.rasterising = raster->job;
      return pending;
    }
  }
  if (mirrored && !raster->mirrored) {
    // Aside: a stand-in, until the full picture's pixels (or, when those came already, its
    // own job's) bring the real one.
    raster->mirrorWanted = true;
    const bool standIn = worker_ != nullptr;
    if (standIn && !raster->job) raster->mirrorJob = submit(picture, *entry, *raster, true);
    const SvgRaster flipped = rasteriseSvg(entry->svg, size * (standIn ? kStandInScale : 1.0f),
                                           raster->stretch, true, raster->span);
    if (!standIn) ++rasterisations_;
    if (flipped.argb) raster->mirrored = textureOf(*flipped.argb);
  }
  SDL_Texture* texture = mirrored ? raster->mirrored.get() : raster->texture.get();
  // A mirror image asked for later has a job of its own, unless the full picture brings it.
  const std::uint64_t job = raster->job || !mirrored ? raster->job : raster->mirrorJob;
  return {texture, raster->opaque, raster->opaqueTop, raster->opaqueBottom, raster->pixels.get(),
          job};
}

void PictureCache::prepare(const Assets& assets, const std::string& picture, Vec2 pixels,
                           bool mirrored, PictureSpan span) {
  Entry* entry = entryOf(assets, picture);
  Raster* raster = entry ? rasterFor(picture, *entry, pixels, span) : nullptr;
  if (!raster) return;
  raster->lastUsed = frame_;
  if (!mirrored) return;
  if (raster->job)
    raster->mirrorWanted = true;  // made from the worker's pixels when they come
  else
    get(assets, picture, pixels, true, span);
}

void PictureCache::collectFinished() {
  if (!worker_) return;
  finished_.clear();
  worker_->collect(finished_);
  for (RasterWorker::Done& done : finished_) {
    const auto named = jobPictures_.find(done.id);
    if (named == jobPictures_.end()) continue;
    const auto entry = entries_.find(named->second);
    jobPictures_.erase(named);
    if (entry == entries_.end()) continue;
    ++rasterisations_;
    churnPixels_ += pixelsOf(done.raster.argb.get());
    auto raster =
        std::find_if(entry->second.rasters.begin(), entry->second.rasters.end(),
                     [&](const Raster& r) { return r.job == done.id || r.mirrorJob == done.id; });
    if (raster == entry->second.rasters.end()) continue;  // freed unused meanwhile
    if (raster->mirrorJob == done.id) {
      raster->mirrorJob = 0;
      if (done.raster.argb) raster->mirrored = textureOf(*done.raster.argb);
      continue;
    }
    raster->job = 0;
    if (!done.raster.argb) {
      diagnostics_ << "picture unreadable: " << entry->first << ": " << done.raster.error << "\n";
      entry->second.missing = true;
      continue;
    }
    upload(*raster, std::move(done.raster), raster->mirrorWanted);
  }
}

void PictureCache::endFrame() {
  ++frame_;
  for (auto& named : entries_) {
    const Entry& entry = named.second;
    std::erase_if(named.second.rasters, [&](const Raster& r) {
      if (frame_ - r.lastUsed <= kUnusedFrames) return false;
      churnPixels_ += static_cast<double>(entry.natural.x * r.scale * entry.natural.y * r.scale);
      return true;
    });
  }
  collectFinished();
  keepToBudget();
  if (churnPixels_ > kReturnMemoryAfterPixels) {
    returnFreedMemory();
    churnPixels_ = 0;
  }
}

void PictureCache::endStillFrame() {
  collectFinished();
}

std::size_t PictureCache::bytes() const {
  std::size_t total = 0;
  for (const auto& named : entries_)
    for (const Raster& r : named.second.rasters)
      total += bytesOf(r.texture.get()) + bytesOf(r.mirrored.get());
  return total;
}

void PictureCache::keepToBudget() {
  std::size_t total = bytes();
  if (total <= budgetBytes_) return;
  struct Idle {
    std::uint64_t lastUsed;
    Entry* entry;
    const Raster* raster;
  };
  std::vector<Idle> idle;
  for (auto& named : entries_)
    for (const Raster& r : named.second.rasters)
      if (frame_ - r.lastUsed > kUnusedFramesOverBudget && !r.job && !r.mirrorJob &&
          bytesOf(r.texture.get()) > kSmallRasterPixels * 4)
        idle.push_back({r.lastUsed, &named.second, &r});
  std::sort(idle.begin(), idle.end(),
            [](const Idle& a, const Idle& b) { return a.lastUsed < b.lastUsed; });
  std::vector<const Raster*> freed;
  for (const Idle& i : idle) {
    if (total <= budgetBytes_) break;
    const std::size_t bytes = bytesOf(i.raster->texture.get()) + bytesOf(i.raster->mirrored.get());
    total -= bytes;
    churnPixels_ += static_cast<double>(bytes) / 4;
    freed.push_back(i.raster);
  }
  for (auto& named : entries_)
    std::erase_if(named.second.rasters, [&](const Raster& r) {
      return std::find(freed.begin(), freed.end(), &r) != freed.end();
    });
}

}  // namespace engine::sdl
