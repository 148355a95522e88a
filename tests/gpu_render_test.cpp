// The same game frames through SDL's software renderer (offscreen) and through its OpenGL ES 2
// renderer in a window on an X display (Mesa's llvmpipe under Xvfb), compared pixel by pixel.
// The display is IRONWAKE_TEST_DISPLAY, else DISPLAY (scripts/test starts an Xvfb and names it);
// without one the tests skip and say so.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"
#include "game/CanvaScr.h"
#include "game_scene.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;
// Channels may differ by this much: GPU filtering and blending round differently from the
// software renderer's, and a turned picture is filtered there but not here.
constexpr int kChannelTolerance = 24;
// This share of the pixels may differ by more: the edges of turned pictures and of glyphs,
// which the two sample half a pixel apart, and the blur behind a panel. (Measured: at most 0.5 %,
// mean channel differences under 1.)
constexpr double kMaxDifferingShare = 0.01;
constexpr double kMaxMeanDifference = 2;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

struct FrameCase {
  const char* name;
  const char* language;
  int level;
  std::function<void(engine::Runtime&)> stage;  // after the level's start, before the shot
};

std::ostream& operator<<(std::ostream& out, const FrameCase& c) {
  return out << c.name;
}

// Under the address sanitizer the allocations Mesa's driver leaves behind at exit (its module
// unloaded by then) are reported as leaks: the comparison runs in the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string displayName() {
  for (const char* name : {"IRONWAKE_TEST_DISPLAY", "DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

// The test display's focus comes and goes as the cases' windows open side by side (there is no
// window manager): those events are kept out of the queue as SDL makes them, or the game would
// pause as for a player who looked away. (Flushed before each frame instead, one that came
// between the flush and the frame's own read of the queue still paused a case now and then.)
int dropWindowEvents(void*, SDL_Event* event) {
  return event->type == SDL_WINDOWEVENT ? 0 : 1;
}

// Frames of 1/60 s.
void play(engine::Runtime& runtime, int frames) {
  for (int i = 0; i < frames; ++i) runtime.frame(1.0 / 60);
}

class GpuRender : public ::testing::TestWithParam<FrameCase> {
 protected:
  void SetUp() override {
    // A folder of its own, so that runs side by side never share one; kept when frames differ.
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("ironwake-gpu-" + std::string(GetParam().name)))
            .string() +
        "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a folder like " << pattern;
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  // Plays the case with a fixed frame time and seed on `platform` and returns its last frame.
  SurfacePtr shoot(engine::SdlPlatform& platform, const std::string& png) {
    const FrameCase& c = GetParam();
    engine::Preferences prefs;
    prefs.setInt("_Level", c.level);
    prefs.setInt("_guidesDone", 1);
    engine::Runtime runtime(testing_support::gameOptions(), platform, prefs);
    game::CanvaScr::isRuning = false;
    auto error = runtime.loadScene(1);
    EXPECT_FALSE(error) << error->describe();
    for (int i = 0; i < 150; ++i) play(runtime, 1);  // the level's start, cover lifted
    c.stage(runtime);
    const auto path = folder_ / png;
    EXPECT_TRUE(platform.saveScreenshot(path)) << diagnostics_.str();
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    SurfacePtr argb(
        loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr,
        &SDL_FreeSurface);
    SDL_FreeSurface(loaded);
    return argb;
  }

  std::filesystem::path folder_;
  std::ostringstream diagnostics_;
};

TEST_P(GpuRender, OpenGlEs2DrawsTheFrameTheSoftwareRendererDraws) {
  if (kSanitized)
    GTEST_SKIP() << "under the address sanitizer Mesa's own allocations read as leaks: the "
                    "OpenGL ES 2 frames are compared in the plain build";
  const std::string display = displayName();
  if (display.empty())
    GTEST_SKIP() << "no X display (set DISPLAY or IRONWAKE_TEST_DISPLAY; scripts/test starts "
                    "Xvfb): the OpenGL ES 2 renderer is not compared";

  engine::SdlPlatformOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.language = GetParam().language;
  options.rasteriseAside = false;  // every picture ready in the frame that asks: the same frames
  options.offscreen = true;
  SurfacePtr software(nullptr, &SDL_FreeSurface);
  {
    auto platform = engine::SdlPlatform::create(options, diagnostics_);
    ASSERT_TRUE(platform) << diagnostics_.str();
    ASSERT_EQ(platform->rendererName(), "software");
    software = shoot(*platform, "software.png");
  }

  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", display.c_str(), 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  options.offscreen = false;
  options.vsync = false;
  SurfacePtr gpu(nullptr, &SDL_FreeSurface);
  {
    auto platform = engine::SdlPlatform::create(options, diagnostics_);
    if (!platform || platform->rendererName() != "opengles2")
      GTEST_SKIP() << "no OpenGL ES 2 window on display " << display << ": " << diagnostics_.str()
                   << SDL_GetError();
    SDL_SetEventFilter(dropWindowEvents, nullptr);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);  // those from before the filter
    gpu = shoot(*platform, "opengles2.png");
    SDL_SetEventFilter(nullptr, nullptr);
  }
  ASSERT_TRUE(software && gpu);
  ASSERT_EQ(gpu->w, software->w);
  ASSERT_EQ(gpu->h, software->h);

  long differing = 0;
  double sum = 0;
  for (int y = 0; y < software->h; ++y)
    for (int x = 0; x < software->w; ++x) {
      const Uint32 a = static_cast<const Uint32*>(software->pixels)[y * software->pitch / 4 + x];
      const Uint32 b = static_cast<const Uint32*>(gpu->pixels)[y * gpu->pitch / 4 + x];
      int worst = 0;
      for (int shift : {0, 8, 16}) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
        worst = std::max(worst, d);
        sum += d;
      }
      differing += worst > kChannelTolerance;
    }
  const double pixels = static_cast<double>(software->w) * software->h;
  const double share = static_cast<double>(differing) / pixels;
  EXPECT_LE(share, kMaxDifferingShare)
      << GetParam().name << ": " << differing << " pixels differ by more than " << kChannelTolerance
      << "; shots kept in " << folder_.string();
  const double mean = sum / (3 * pixels);
  EXPECT_LE(mean, kMaxMeanDifference) << GetParam().name << ": shots kept in " << folder_.string();
  if (share > kMaxDifferingShare || mean > kMaxMeanDifference) folder_.clear();  // kept for a look
  std::cout << GetParam().name << ": " << 100 * share << " % of the pixels differ by more than "
            << kChannelTolerance << ", mean channel difference " << mean << "\n";
}

engine::GameObject* spawn(engine::Runtime& runtime, const char* name, engine::Vec3 at,
                          engine::GameObject* parent = nullptr) {
  engine::Scene& scene = runtime.scene();
  engine::GameObject* original = scene.findTemplate(name);
  EXPECT_NE(original, nullptr) << name;
  return original ? &scene.instantiate(*original, at, {}, parent) : nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GpuRender,
    ::testing::Values(
        FrameCase{"LevelOne", "English", 1, [](engine::Runtime& r) { play(r, 120); }},
        FrameCase{"BossWithABlast", "English", 1,
                  [](engine::Runtime& r) {
                    spawn(r, "SubmarineBoss0", {3, -4, 0}, r.scene().findByPath("Enemys"));
                    spawn(r, "NukeBlast", {-1, -2, 0});
                    play(r, 40);  // the blast grown to full size
                  }},
        FrameCase{"HomeMenu", "English", 1,
                  [](engine::Runtime& r) {
                    r.scene().findByPath("Hud")->getComponent<game::CanvaScr>()->OpenAndCloseHomeUI(
                        true);
                    play(r, 30);
                  }},
        // The pause panel over its blur, drawn from the kept frame for the last 29 frames.
        FrameCase{"Paused", "English", 1,
                  [](engine::Runtime& r) {
                    play(r, 60);
                    r.scene().findByPath("Hud")->getComponent<game::CanvaScr>()->OnPauseAndPlay(
                        true);
                    play(r, 30);
                  }},
        FrameCase{"ChineseText", "ChineseSimplified", 3,
                  [](engine::Runtime& r) {
                    engine::Scene& scene = r.scene();
                    auto& label = scene.createObject("Caption");
                    label.setParent(scene.findByPath("Hud"), false);
                    label.addComponent<engine::UiRect>().size = {1200, 200};
                    auto& text = label.addComponent<engine::TextLabel>();
                    text.text = "铁甲航迹 第 3 关 杀敌数：12 用时：01:42";
                    text.fontSize = 64;
                    play(r, 2);
                  }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
