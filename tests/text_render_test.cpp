// Text drawn straight into the frame's pixels on the software renderer looks as SDL's own copies
// and triangles of the glyph atlas do.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/frame_renderer.h"
#include "engine/ui.h"
#include "temp_folder.h"

namespace {

// A text gradient as the game's: the lowest vertices `bottom`, the highest `top`.
class TwoToneText : public engine::MeshEffect {
 public:
  static void declare(engine::ClassBuilder<TwoToneText>&) {}
  void modifyMesh(std::vector<engine::UiVertex>& vertices) override {
    if (vertices.empty()) return;
    float low = vertices[0].position.y, high = low;
    for (const auto& v : vertices)
      low = std::min(low, v.position.y), high = std::max(high, v.position.y);
    for (auto& v : vertices) v.color = v.position.y - low > (high - low) / 2 ? top : bottom;
  }
  engine::Color32 top, bottom;
};

struct TextCase {
  const char* name;
  const char* text;
  engine::Color colour;
  engine::Vec2 at;  // the label's centre from the screen's centre, canvas units (y up)
  bool twoTone = false;
  engine::Color32 top{255, 80, 20, 255}, bottom{30, 90, 255, 140};
};
std::ostream& operator<<(std::ostream& out, const TextCase& c) {
  return out << c.name;
}

constexpr int kW = 360, kH = 120;

int largestDifference(Uint32 a, Uint32 b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)  // the window's pixels have no alpha to show
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
  return most;
}

// A label over a half-dark screen with a black square drawn after it, in the window's pixel
// format, drawn by a software renderer of its own.
class TextIntoFrame : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    platform_.screen = {kW, kH};
    engine::RuntimeOptions options;
    options.assetRoots = {root_};
    runtime_ = std::make_unique<engine::Runtime>(options, platform_, prefs_);
    engine::Scene& scene = runtime_->scene();
    auto& canvas = scene.createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    auto& shade = scene.createObject("Shade");
    shade.setParent(&canvas, false);
    shade.setLocalPosition({-kW / 4.0f, 0, 0});
    shade.addComponent<engine::UiRect>().size = {kW / 2.0f, kH};
    shade.addComponent<engine::Image>().color = {0.1f, 0.5f, 0.2f, 0.6f};
    const TextCase& c = GetParam();
    auto& label = scene.createObject("Label");
    label.setParent(&canvas, false);
    label.setLocalPosition({c.at.x, c.at.y, 0});
    label.addComponent<engine::UiRect>().size = {300, 60};
    auto& text = label.addComponent<engine::TextLabel>();
    text.text = c.text;
    text.color = c.colour;
    text.fontSize = 40;
    if (c.twoTone) {
      auto& effect = label.addComponent<TwoToneText>();
      effect.top = c.top;
      effect.bottom = c.bottom;
    }
    auto& over = scene.createObject("Over");
    over.setParent(&canvas, false);
    over.addComponent<engine::UiRect>().size = {12, 12};
    over.addComponent<engine::Image>().color = {0, 0, 0, 1};
  }
  void TearDown() override {
    runtime_.reset();
    TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  // The frame drawn with the text straight into its pixels, or through SDL's own drawing.
  std::vector<Uint32> draw(bool intoFrame) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888), &SDL_FreeSurface);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr;
    EXPECT_NE(renderer, nullptr) << SDL_GetError();
    if (!renderer) return {};
    std::vector<Uint32> pixels;
    {
      engine::sdl::FrameRenderer frame(renderer, said_);
      frame.draw(*runtime_, nullptr, {kW, kH}, intoFrame ? surface.get() : nullptr);
      SDL_RenderFlush(renderer);
      for (int y = 0; y < kH; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        pixels.insert(pixels.end(), row, row + kW);
      }
    }
    SDL_DestroyRenderer(renderer);
    return pixels;
  }

  testing_support::TempFolder root_;
  engine::HeadlessPlatform platform_;
  engine::Preferences prefs_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::ostringstream said_;
};

}  // namespace

IRONWAKE_COMPONENT(TwoToneText)

// Blended into the frame, a label's glyphs land where SDL's copies of the atlas put them, over what
// came before and under what comes after, within 2 of 255 a channel: SDL rounds its tinted copies
// its own way. A two-tone label SDL draws as triangles, whose lower halves take the atlas row
// below at places: there the two frames' ink (every channel summed) agrees within 1 %.
TEST_P(TextIntoFrame, LooksAsSdlsOwnDrawing) {
  const std::vector<Uint32> expected = draw(false), drawn = draw(true);
  if (said_.str().find("no fonts") != std::string::npos) GTEST_SKIP() << said_.str();
  ASSERT_EQ(drawn.size(), expected.size());
  int differing = 0, most = 0, firstAt = -1, lit = 0;
  double inkDrawn = 0, inkExpected = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    lit += expected[i] != expected[0] && expected[i] != expected[kW - 1];
    for (int shift = 0; shift < 24; shift += 8) {
      inkDrawn += (drawn[i] >> shift) & 255;
      inkExpected += (expected[i] >> shift) & 255;
    }
    const int difference = largestDifference(drawn[i], expected[i]);
    if (difference == 0) continue;
    if (firstAt < 0) firstAt = static_cast<int>(i);
    ++differing;
    most = std::max(most, difference);
  }
  EXPECT_GT(lit, 200) << "the label's glyphs are drawn";
  if (GetParam().twoTone) {
    EXPECT_NEAR(inkDrawn / inkExpected, 1, 0.01);
  } else {
    EXPECT_LE(most, 2) << differing << " pixels differ, the first at " << firstAt % kW << ", "
                       << firstAt / kW << ": " << std::hex << drawn[firstAt] << " instead of "
                       << expected[firstAt];
  }
  EXPECT_EQ(drawn[(kH / 2) * kW + kW / 2] & 0xffffffu, 0u) << "what is drawn after lands on top";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextIntoFrame,
    ::testing::Values(TextCase{"Latin", "Ironwake 2400", {1, 1, 1, 1}, {0, 0}},
                      TextCase{"Chinese", "杀敌数：用时", {1, 0.85f, 0.2f, 1}, {0, 0}},
                      TextCase{"Tinted", "Subs to sink", {0.9f, 0.3f, 0.1f, 1}, {0, 0}},
                      TextCase{"Fading", "Subs to sink", {1, 1, 1, 0.4f}, {0, 0}},
                      TextCase{"AlmostClear", "Wave", {0.2f, 1, 1, 0.02f}, {0, 0}},
                      TextCase{"OffTheLeftAndTop", "Merit 1200", {1, 1, 1, 1}, {-170, 45}},
                      TextCase{
                          "OffTheRightAndBottom", "铁甲 Iron", {0.5f, 1, 0.5f, 0.8f}, {170, -45}},
                      TextCase{"TwoTone", "VICTORY 胜利", {1, 1, 1, 1}, {0, 0}, true},
                      TextCase{"TwoToneOffTheTop", "VICTORY", {1, 1, 1, 1}, {30, 50}, true},
                      TextCase{"TwoToneClearAbove",
                               "+12",
                               {1, 1, 1, 1},
                               {0, 0},
                               true,
                               {255, 255, 255, 0},
                               {255, 200, 0, 255}}),
    [](const auto& c) { return std::string(c.param.name); });
