#include "engine/sdl/picture_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "temp_folder.h"

namespace {
using engine::sdl::PictureCache;

// A 200 × 100 picture, drawn at 400 × 200 by a cache that rasterises on its own thread.
class PicturesAside : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "art");
    std::ofstream(root_ / "art" / "hull.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#f00\"/></svg>";
    // Sized for the cache, but no <svg> element for the rasteriser.
    std::ofstream(root_ / "art" / "broken.svg") << "<svgz width=\"10\" height=\"10\"></svgz>";
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  // Ends frames until `done` holds; the thread needs only milliseconds for these pictures.
  template <class Done>
  bool framesUntil(PictureCache& cache, Done done) {
    for (int frame = 0; frame < 5000; ++frame) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      cache.endFrame();
    }
    return done();
  }
  static int width(SDL_Texture* texture) {
    int w = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, nullptr);
    return w;
  }

  testing_support::TempFolder root_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

// Asked for before its pixels are ready, a picture comes as a quarter-size stand-in, its mirror
// image too; both are full size once the thread is done, and nothing is rasterised again.
TEST_F(PicturesAside, AStandInIsDrawnUntilTheFullPictureComes) {
  std::ostringstream diagnostics;
  {
    PictureCache cache(renderer_, diagnostics, /*aside=*/true);
    const engine::Assets assets({root_});
    const engine::sdl::Picture first = cache.get(assets, "art/hull.svg", {400, 200});
    ASSERT_NE(first.texture, nullptr);
    EXPECT_EQ(width(first.texture), 100);
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {400, 200}, true).texture), 100);
    EXPECT_EQ(cache.rasterisations(), 0);
    ASSERT_TRUE(framesUntil(cache, [&] { return cache.rasterisations() == 1; }));
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {400, 200}).texture), 400);
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {400, 200}, true).texture), 400);

    cache.prepare(assets, "art/hull.svg", {200, 100}, false);  // a second size, readied aside
    ASSERT_TRUE(framesUntil(cache, [&] { return cache.rasterisations() == 2; }));
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {200, 100}).texture), 200);
    EXPECT_EQ(cache.rasterisations(), 2);

    // Its mirror image, asked for after the picture came, has a stand-in and a job of its own.
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {200, 100}, true).texture), 50);
    ASSERT_TRUE(framesUntil(cache, [&] { return cache.rasterisations() == 3; }));
    EXPECT_EQ(width(cache.get(assets, "art/hull.svg", {200, 100}, true).texture), 200);
    EXPECT_EQ(cache.rasterisations(), 3);
  }
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(PicturesAside, AnUnreadablePictureIsSaidOnceAndThenDrawsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "SDL keeps a failed rasterisation's error text in memory it never frees";
#endif
  std::ostringstream diagnostics;
  PictureCache cache(renderer_, diagnostics, /*aside=*/true);
  const engine::Assets assets({root_});
  cache.get(assets, "art/broken.svg", {40, 40});
  ASSERT_TRUE(framesUntil(cache, [&] { return cache.rasterisations() == 1; }));
  EXPECT_EQ(cache.get(assets, "art/broken.svg", {40, 40}).texture, nullptr);
  cache.endFrame();
  EXPECT_EQ(cache.get(assets, "art/broken.svg", {40, 40}).texture, nullptr);
  EXPECT_EQ(diagnostics.str().find("picture unreadable: art/broken.svg"), 0u) << diagnostics.str();
  EXPECT_EQ(diagnostics.str().find("picture unreadable", 1), std::string::npos);
}

// A picture cut short or emptied (a truncated install, a disk that filled during a copy) and
// one too big, too complex, reaching too far or dashed too finely to draw are said once and draw
// nothing, never crash or hang.
TEST_F(PicturesAside, EmptyCutShortAndOversizedPicturesAreSaidOnceAndDrawNothing) {
  const std::string hull =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
      "<rect width=\"100\" height=\"100\" fill=\"#f00\"/></svg>";
  std::string complex =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0";
  for (int i = 0; i < 30000; ++i)
    complex += " L" + std::to_string(i % 100) + " " + std::to_string(i * 37 % 100);
  complex += "\"/></svg>";
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"empty", ""},
      {"unsized and empty", "<svg xmlns=\"http://www.w3.org/2000/svg\">"},
      {"cut short", hull.substr(0, hull.size() / 2)},
      {"huge", hull + "<!--" + std::string(300 << 10, ' ') + "-->"},
      {"complex", complex},
      {"reaching far",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0 "
       "L99999999999 50 L0 100\" fill=\"none\" stroke=\"#000\" stroke-dasharray=\"1\"/></svg>"},
      {"dashed finely",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0 "
       "L99999 99999 L0 99999 L99999 0 Z\" fill=\"none\" stroke=\"#000\" "
       "stroke-dasharray=\".001\"/></svg>"},
      {"dashed finely in its style",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><path d=\"M0 0 "
       "L99999 99999 L0 99999 L99999 0 Z\" fill=\"none\" style=\"stroke:#000;stroke-dasharray:"
       "1\"/></svg>"},
  };
  for (const auto& [name, text] : pictures) std::ofstream(root_ / "art" / (name + ".svg")) << text;
  const engine::Assets assets({root_});
  for (const bool aside : {false, true}) {
    std::ostringstream diagnostics;
    PictureCache cache(renderer_, diagnostics, aside);
    for (const auto& [name, text] : pictures) {
      SCOPED_TRACE(name + (aside ? " aside" : ""));
      const std::string picture = "art/" + name + ".svg";
      cache.get(assets, picture, {1280, 640});
      framesUntil(cache, [&] { return diagnostics.str().find(picture) != std::string::npos; });
      cache.get(assets, picture, {1280, 640}, true);
      cache.endFrame();
      const std::string said = diagnostics.str();
      if (name == "cut short") continue;  // the rasteriser may make something of half a picture
      EXPECT_EQ(cache.get(assets, picture, {1280, 640}).texture, nullptr);
      const std::size_t first = said.find("picture unreadable: " + picture);
      EXPECT_NE(first, std::string::npos) << said;
      EXPECT_EQ(said.find(picture, first + 20 + picture.size()), std::string::npos) << said;
    }
  }
  for (const engine::Vec2 size :
       {engine::Vec2{0, 0}, engine::Vec2{-5, 10}, engine::Vec2{1e9f, 1e9f}}) {
    EXPECT_EQ(engine::sdl::rasteriseSvg(hull, size, 1, false).argb, nullptr) << size.x;
  }
  EXPECT_NE(engine::sdl::rasteriseSvg("", {10, 10}, 1, false).error, "");
}

// Pictures rasterised in the frame that asks, as offscreen: a 300 × 300 backdrop, a 300 × 300
// effect (mostly transparent, so the software renderer keeps its pixels) and a small pickup.
class PicturesInFrame : public PicturesAside {
 protected:
  void SetUp() override {
    PicturesAside::SetUp();
    std::ofstream(root_ / "art" / "backdrop.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\">"
           "<rect width=\"300\" height=\"300\" fill=\"#00f\"/></svg>";
    std::ofstream(root_ / "art" / "spark.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"300\">"
           "<circle cx=\"150\" cy=\"150\" r=\"60\" fill=\"#ff0\"/></svg>";
    std::ofstream(root_ / "art" / "pickup.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
           "<rect width=\"100\" height=\"100\" fill=\"#0f0\"/></svg>";
  }
  static constexpr std::size_t kBackdropBytes = 300 * 300 * 4, kSparkBytes = 300 * 300 * 4,
                               kPickupBytes = 100 * 100 * 4;
};

// The pixels kept for an effect are its texture's own, not a copy beside it.
TEST_F(PicturesInFrame, AnEffectsKeptPixelsAreItsTexturesOwn) {
  std::ostringstream diagnostics;
  PictureCache cache(renderer_, diagnostics);
  const engine::Assets assets({root_});
  const engine::sdl::Picture spark = cache.get(assets, "art/spark.svg", {300, 300});
  ASSERT_NE(spark.pixels, nullptr);
  void* texturePixels = nullptr;
  int pitch = 0;
  ASSERT_EQ(SDL_LockTexture(spark.texture, nullptr, &texturePixels, &pitch), 0) << SDL_GetError();
  SDL_UnlockTexture(spark.texture);
  EXPECT_EQ(spark.pixels->pixels, texturePixels);
  const auto centre = static_cast<const Uint32*>(spark.pixels->pixels)[150 * pitch / 4 + 150];
  EXPECT_EQ(centre, 0xFFFFFF00u);
  EXPECT_EQ(cache.bytes(), kSparkBytes);
  EXPECT_EQ(diagnostics.str(), "");
}

// Over its budget the cache lets go of large pictures not drawn for half a second, least lately
// drawn first, and keeps what is drawn (and small pictures) whatever they hold; within budget it
// keeps everything.
TEST_F(PicturesInFrame, OverItsBudgetTheCacheFreesLargePicturesNotDrawn) {
  struct Case {
    const char* name;
    std::size_t budget;
    std::size_t bytesAfter;
  };
  const std::size_t all = kBackdropBytes + kSparkBytes + kPickupBytes;
  const std::vector<Case> cases = {
      {"no budget", SIZE_MAX, all},
      {"room for all", all, all},
      {"room for less", kBackdropBytes + kPickupBytes, kBackdropBytes + kPickupBytes},
      {"room for nothing", 0, kBackdropBytes + kPickupBytes},
  };
  const engine::Assets assets({root_});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream diagnostics;
    PictureCache cache(renderer_, diagnostics);
    cache.setBudget(c.budget);
    cache.get(assets, "art/spark.svg", {300, 300});  // one frame, then no more
    cache.get(assets, "art/pickup.svg", {100, 100});
    for (int frame = 0; frame < 60; ++frame) {
      ASSERT_NE(cache.get(assets, "art/backdrop.svg", {300, 300}).texture, nullptr);
      cache.endFrame();
    }
    EXPECT_EQ(cache.bytes(), c.bytesAfter);
    EXPECT_EQ(cache.rasterisations(), 3) << "the backdrop stays, drawn every frame";
  }
}

// Of a picture wider than the screen only the part on it is kept, pixel for pixel as that part of
// the whole picture; the whole and each part are rasters of their own.
TEST_F(PicturesInFrame, APartOfAPictureIsThoseColumnsOfTheWhole) {
  std::ofstream(root_ / "art" / "bands.svg")
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\">"
         "<rect width=\"100\" height=\"100\" fill=\"#f00\"/>"
         "<rect x=\"100\" width=\"100\" height=\"100\" fill=\"#0f0\"/>"
         "<rect x=\"200\" width=\"100\" height=\"100\" fill=\"#00f\"/>"
         "<circle cx=\"300\" cy=\"50\" r=\"50\" fill=\"#ff0\"/></svg>";
  std::ostringstream diagnostics;
  PictureCache cache(renderer_, diagnostics);
  const engine::Assets assets({root_});
  // Rendered into a texture of the test's own, which can be read back whatever the cache made.
  const auto read = [&](SDL_Texture* texture, int w) {
    std::vector<Uint32> out(static_cast<std::size_t>(w) * 100);
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, 100);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    return out;
  };
  const engine::sdl::Picture whole = cache.get(assets, "art/bands.svg", {400, 100});
  const engine::sdl::Picture middle =
      cache.get(assets, "art/bands.svg", {400, 100}, false, {0.25f, 0.875f});
  ASSERT_TRUE(whole.texture && middle.texture);
  int w = 0;
  SDL_QueryTexture(middle.texture, nullptr, nullptr, &w, nullptr);
  ASSERT_EQ(w, 250);
  const std::vector<Uint32> all = read(whole.texture, 400), part = read(middle.texture, 250);
  int differing = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 250; ++x) differing += part[y * 250 + x] != all[y * 400 + 100 + x];
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(cache.rasterisations(), 2);
  EXPECT_EQ(cache.bytes(), (400 + 250) * 100 * 4u);
  EXPECT_EQ(diagnostics.str(), "");
}

}  // namespace
