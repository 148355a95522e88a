#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/blended_fill.h"
#include "engine/sdl/blur_pass.h"
#include "engine/sdl/font_set.h"
#include "engine/sdl/resampled_copies.h"
#include "engine/sdl/sdl_handles.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"
#include "temp_folder.h"

namespace {
using engine::Vec2;

struct Rgb {
  int r, g, b;
  friend bool operator==(Rgb, Rgb) = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

constexpr Rgb kSky{20, 40, 200}, kRed{208, 48, 32}, kGreen{40, 200, 60}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// A 320 × 180 offscreen screen over a scratch asset folder of flat-coloured pictures, with a
// camera at the origin seeing 10 × 5.6 world units (orthographic size 2.8125: 32 pixels a unit).
class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "art");
    picture("red", kRed);
    picture("green", kGreen);
    picture("white", kWhite);
    picture("black", kBlack);
    engine::SdlPlatformOptions options;
    options.offscreen = true;
    options.width = 320;
    options.height = 180;
    platform_ = engine::SdlPlatform::create(options, diagnostics_);
    ASSERT_TRUE(platform_) << diagnostics_.str();
    engine::RuntimeOptions runtimeOptions;
    runtimeOptions.assetRoots = {root_};
    runtime_ = std::make_unique<engine::Runtime>(runtimeOptions, *platform_, prefs_);
    auto& camera = scene().createObject("Camera").addComponent<engine::Camera>();
    camera.orthographicSize = 2.8125f;
    camera.background = {kSky.r / 255.0f, kSky.g / 255.0f, kSky.b / 255.0f, 1};
  }
  void TearDown() override {
    runtime_.reset();
    platform_.reset();
  }

  void picture(const std::string& name, Rgb c) {
    std::ofstream(root_ / "art" / (name + ".svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 "
           "100 100\">"
        << "<rect width=\"100\" height=\"100\" fill=\"rgb(" << c.r << "," << c.g << "," << c.b
        << ")\"/></svg>";
  }
  engine::Scene& scene() { return runtime_->scene(); }
  engine::SpriteRenderer& sprite(const std::string& colour, Vec2 at, Vec2 size, float z = 0) {
    auto& object = scene().createObject(colour);
    object.setLocalPosition({at.x, at.y, z});
    auto& s = object.addComponent<engine::SpriteRenderer>();
    s.picture = "art/" + colour + ".svg";
    s.size = size;
    return s;
  }
  // Draws a frame, writes it as a PNG and reads that back.
  void shoot() {
    runtime_->frame(1.0 / 60);
    const auto png = root_ / "shot.png";
    ASSERT_TRUE(platform_->saveScreenshot(png)) << diagnostics_.str();
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    shot_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
    SDL_FreeSurface(loaded);
  }
  Rgb pixel(int x, int y) const {
    const Uint32 p = static_cast<const Uint32*>(shot_->pixels)[y * shot_->pitch / 4 + x];
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
            static_cast<int>(p & 255)};
  }

  testing_support::TempFolder root_;
  std::ostringstream diagnostics_;
  engine::Preferences prefs_;
  std::unique_ptr<engine::SdlPlatform> platform_;
  std::unique_ptr<engine::Runtime> runtime_;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot_{nullptr, &SDL_FreeSurface};
};

TEST_F(Render, SpriteShowsItsColourAtTheCentreOfTheScreenshot) {
  sprite("red", {0, 0}, {2, 2});
  shoot();
  EXPECT_EQ(shot_->w, 320);
  EXPECT_EQ(shot_->h, 180);
  EXPECT_TRUE(near(pixel(160, 90), kRed)) << pixel(160, 90);
  // Two units wide at 32 pixels a unit: from x 128 to 192.
  EXPECT_TRUE(near(pixel(130, 90), kRed)) << pixel(130, 90);
  EXPECT_TRUE(near(pixel(125, 90), kSky)) << pixel(125, 90);
  EXPECT_TRUE(near(pixel(5, 5), kSky)) << pixel(5, 5);
}

struct OrderCase {
  const char* name;
  int redLayer, redOrder;
  float redZ;
  int greenLayer, greenOrder;
  float greenZ;
  bool greenActive;
  Rgb seen;
};

class DrawOrder : public Render, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawOrder, LayerThenOrderThenDepthThenCreation) {
  const OrderCase& c = GetParam();
  auto& red = sprite("red", {0, 0}, {2, 2}, c.redZ);
  auto& green = sprite("green", {0.5f, 0}, {2, 2}, c.greenZ);
  red.sortingLayer = c.redLayer, red.order = c.redOrder;
  green.sortingLayer = c.greenLayer, green.order = c.greenOrder;
  green.object().setActive(c.greenActive);
  shoot();
  EXPECT_TRUE(near(pixel(170, 90), c.seen)) << pixel(170, 90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrder,
    ::testing::Values(OrderCase{"LaterCreatedOnTop", 0, 0, 0, 0, 0, 0, true, kGreen},
                      OrderCase{"HigherOrderOnTop", 0, 1, 0, 0, 0, 0, true, kRed},
                      OrderCase{"LayerBeatsOrder", 1, 0, 0, 0, 5, 0, true, kRed},
                      OrderCase{"NearerDepthOnTop", 0, 0, -1, 0, 0, 0, true, kRed},
                      OrderCase{"FurtherDepthBehind", 0, 0, 0, 0, 0, 2, true, kRed},
                      OrderCase{"InactiveDrawsNothing", 0, 0, 0, 0, 0, 0, false, kRed}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Render, TintAndFlipAndRotationReachThePicture) {
  // A half-red, half-black picture: flipping it puts the black half on the left.
  std::ofstream(root_ / "art" / "halves.svg")
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0 0 100 "
         "50\">"
      << "<rect width=\"50\" height=\"50\" fill=\"rgb(208,48,32)\"/><rect x=\"50\" width=\"50\" "
         "height=\"50\" fill=\"#000\"/></svg>";
  auto& halves = sprite("halves", {0, 0}, {4, 2});
  halves.picture = "art/halves.svg";
  halves.flipX = true;
  shoot();
  EXPECT_TRUE(near(pixel(120, 90), kBlack)) << pixel(120, 90);
  EXPECT_TRUE(near(pixel(200, 90), kRed)) << pixel(200, 90);
  // Half a turn undoes the flip; the tint's alpha lets the sky through.
  halves.object().setLocalEulerAngles({0, 0, 180});
  halves.color = {1, 1, 1, 0.5f};
  shoot();
  const Rgb mixed{(kRed.r + kSky.r) / 2, (kRed.g + kSky.g) / 2, (kRed.b + kSky.b) / 2};
  EXPECT_TRUE(near(pixel(120, 90), mixed, 4)) << pixel(120, 90);
  EXPECT_TRUE(near(pixel(200, 90), {kSky.r / 2, kSky.g / 2, kSky.b / 2}, 4)) << pixel(200, 90);
}

// Opaque backdrops are copied over the frame as they are, and only what they leave uncovered is
// cleared: a gap between them shows the background again once the sprite that filled it last
// frame has gone, and a half-clear sprite drawn before them blends with the background in the
// gap and is hidden beneath the backdrop.
TEST_F(Render, WhatTheBackdropsLeaveUncoveredIsClearedEachFrame) {
  sprite("red", {-3, 0}, {4, 6});
  sprite("green", {3, 0}, {4, 6});
  auto& filler = sprite("black", {0, 0}, {2, 6}, -1);
  shoot();
  EXPECT_EQ(pixel(160, 150), kBlack);
  filler.object().setActive(false);
  sprite("white", {-1, 1}, {3, 1}, 1).color.a = 0.5f;
  shoot();
  EXPECT_EQ(pixel(160, 150), kSky) << "the gap between the backdrops";
  EXPECT_TRUE(near(pixel(160, 58), {138, 148, 228})) << pixel(160, 58);
  EXPECT_EQ(pixel(110, 58), kRed);
  EXPECT_EQ(pixel(60, 90), kRed);
  EXPECT_EQ(pixel(260, 90), kGreen);
}

TEST_F(Render, PicturesAreRasterisedAgainOnlyWhenTheirSizeMovesFar) {
  auto& red = sprite("red", {0, 0}, {2, 2});
  const auto rasterisations = [&] {
    return platform_->frameRenderer().pictures().rasterisations();
  };
  shoot();
  EXPECT_EQ(rasterisations(), 1);
  for (float scale : {1.05f, 1.1f, 0.95f}) {
    red.object().setLocalScale({scale, scale, 1});
    runtime_->frame(1.0 / 60);
  }
  EXPECT_EQ(rasterisations(), 1);
  red.object().setLocalScale({1.5f, 1.5f, 1});
  runtime_->frame(1.0 / 60);
  EXPECT_EQ(rasterisations(), 2);
  red.object().setLocalScale({1, 1, 1});  // the first size is still kept
  runtime_->frame(1.0 / 60);
  EXPECT_EQ(rasterisations(), 2);
}

// A screen-space canvas over the whole screen; `blur` adds a BackgroundBlur of that radius.
engine::GameObject& overlay(engine::Scene& scene, float blurRadius) {
  auto& canvas = scene.createObject("Overlay");
  canvas.addComponent<engine::Canvas>();
  auto& material = scene.createObject("Material").addComponent<engine::Material>();
  material.setFloat("_Size", blurRadius);
  auto& layer = scene.createObject("Blur");
  layer.setParent(&canvas, false);
  layer.addComponent<engine::BackgroundBlur>().material = &material;
  return canvas;
}

// A plain colour image over the whole screen: at half alpha it darkens what lies beneath; opaque,
// it hides it, and the pictures beneath are rasterised a couple a frame meanwhile, so that the
// frame it lifts on rasterises nothing.
TEST_F(Render, PlainColourCoversDarkenOrHideAndWarmThePicturesBeneath) {
  sprite("white", {0, 0}, {10, 6});
  for (const char* colour : {"red", "green", "black"}) sprite(colour, {0, 0}, {1, 1});
  auto& canvas = overlay(scene(), 0);
  canvas.findChild("Blur")->setActive(false);
  auto& badge = scene().createObject("Badge");
  badge.setParent(&canvas, false);
  badge.addComponent<engine::UiRect>().size = {50, 50};
  badge.addComponent<engine::Image>().picture = "art/red.svg";
  badge.setActive(false);
  auto& shade = scene().createObject("Shade");
  shade.setParent(&canvas, false);
  auto& rect = shade.addComponent<engine::UiRect>();
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.size = {0, 0};
  auto& image = shade.addComponent<engine::Image>();
  image.color = {0, 0, 0, 0.5f};
  shoot();
  EXPECT_TRUE(near(pixel(20, 20), {128, 128, 128}, 4)) << pixel(20, 20);
  const auto rasterisations = [&] {
    return platform_->frameRenderer().pictures().rasterisations();
  };
  EXPECT_EQ(rasterisations(), 4);

  image.color = {0, 0, 0, 1};
  badge.setActive(true);
  for (const char* colour : {"red", "green", "black"}) sprite(colour, {-3, 0}, {2, 2});
  shoot();
  EXPECT_EQ(pixel(20, 20), kBlack);
  EXPECT_EQ(rasterisations(), 6);
  runtime_->frame(1.0 / 60);
  EXPECT_EQ(rasterisations(), 8);
  runtime_->frame(1.0 / 60);
  EXPECT_EQ(rasterisations(), 8);
  shade.setActive(false);
  shoot();
  EXPECT_EQ(rasterisations(), 8);
  EXPECT_EQ(pixel(20, 20), kWhite);
}

TEST_F(Render, BackgroundBlurSoftensEdgesDrawnBeforeIt) {
  sprite("white", {-2.5f, 0}, {5, 6});
  sprite("black", {2.5f, 0}, {5, 6});
  shoot();
  EXPECT_TRUE(near(pixel(157, 90), kWhite)) << pixel(157, 90);
  EXPECT_TRUE(near(pixel(163, 90), kBlack)) << pixel(163, 90);
  overlay(scene(), 8);
  shoot();
  // Across the edge at x = 160 the grey runs downhill, with the far sides untouched.
  const int left = pixel(154, 90).r, nearLeft = pixel(158, 90).r, nearRight = pixel(162, 90).r,
            right = pixel(166, 90).r;
  EXPECT_GT(left, nearLeft);
  EXPECT_GT(nearLeft, nearRight);
  EXPECT_GT(nearRight, right);
  EXPECT_GT(nearLeft, 100);
  EXPECT_LT(nearLeft, 250);
  EXPECT_TRUE(near(pixel(40, 90), kWhite)) << pixel(40, 90);
  EXPECT_TRUE(near(pixel(280, 90), kBlack)) << pixel(280, 90);
}

// Paused, the blur's frame is kept and drawn again: the same pixels as the frame drawn whole,
// with the panel over it still drawn every frame; a change beneath, or time running, remakes it.
TEST_F(Render, ABlurOverAStillSceneIsDrawnFromItsKeptFrame) {
  auto& ship = sprite("white", {-2.5f, 0}, {5, 6});
  sprite("black", {2.5f, 0}, {5, 6});
  auto& canvas = overlay(scene(), 8);
  // A shade over the blur in its own node, as the first-run guide has: part of the kept frame.
  canvas.findChild("Blur")->addComponent<engine::Image>().color = {0, 0, 0, 0.3f};
  auto& badge = scene().createObject("Badge");
  badge.setParent(&canvas, false);
  badge.addComponent<engine::UiRect>().size = {20, 20};
  badge.addComponent<engine::Image>().picture = "art/red.svg";
  runtime_->clock().setTimeScale(0);
  auto drawnSprites = [&] { return platform_->frameRenderer().spritesDrawn(); };
  shoot();
  ASSERT_EQ(drawnSprites(), 2);
  const Rgb edge = pixel(158, 60), centre = pixel(160, 90);
  EXPECT_TRUE(near(centre, kRed)) << centre;
  std::vector<Rgb> whole;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) whole.push_back(pixel(x, y));
  shoot();
  EXPECT_EQ(drawnSprites(), 0) << "kept";
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(pixel(x, y), whole[static_cast<std::size_t>(y * 320 + x)]) << x << ", " << y;
  badge.setLocalPosition({40, 0, 0});
  shoot();
  EXPECT_EQ(drawnSprites(), 0) << "the panel above moved, the scene beneath did not";
  EXPECT_TRUE(near(pixel(200, 90), kRed)) << pixel(200, 90);
  EXPECT_EQ(pixel(158, 60), edge);
  ship.object().setLocalPosition({-9, 0, 0});
  shoot();
  EXPECT_EQ(drawnSprites(), 1) << "remade: the white half went off screen";
  EXPECT_LT(pixel(158, 60).r, edge.r - 50) << pixel(158, 60);
  runtime_->clock().setTimeScale(1);
  shoot();
  EXPECT_EQ(drawnSprites(), 1) << "time runs";
}

TEST_F(Render, TextAndImagesDrawOnScreenCanvases) {
  auto& canvas = overlay(scene(), 0);
  canvas.findChild("Blur")->setActive(false);
  auto& gauge = scene().createObject("Gauge");
  gauge.setParent(&canvas, false);
  gauge.addComponent<engine::UiRect>().size = {100, 100};
  auto& image = gauge.addComponent<engine::Image>();
  image.picture = "art/green.svg";
  image.fillMethod = engine::FillMethod::Radial;
  image.fillAmount = 0.5f;  // the right half, clockwise from the top
  auto& label = scene().createObject("Label");
  label.setParent(&canvas, false);
  label.setLocalPosition({0, -70, 0});
  label.addComponent<engine::UiRect>().size = {300, 40};
  auto& text = label.addComponent<engine::TextLabel>();
  text.text = "铁甲 Iron";
  text.fontSize = 32;
  shoot();
  EXPECT_TRUE(near(pixel(180, 80), kGreen)) << pixel(180, 80);
  EXPECT_TRUE(near(pixel(140, 80), kSky)) << pixel(140, 80);
  if (diagnostics_.str().find("no fonts") != std::string::npos) GTEST_SKIP() << diagnostics_.str();
  int lit = 0;
  for (int y = 140; y < 180; ++y)
    for (int x = 80; x < 240; ++x) lit += pixel(x, y).r > 200 && pixel(x, y).b > 200;
  EXPECT_GT(lit, 150) << "the label's glyphs";
}

TEST_F(Render, GameFontsComeBeforeTheSystemsAndBadManifestsAreNamed) {
  const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(system))
    GTEST_SKIP() << "no DejaVu Sans to ship in the scratch assets";
  std::filesystem::create_directories(root_ / "fonts");
  std::filesystem::copy_file(system, root_ / "fonts" / "Ship.ttf");
  std::ofstream(root_ / "fonts" / "fonts.json") << R"(["Ship.ttf", "Missing.ttf"])";
  std::ostringstream said;
  engine::sdl::FontSet fonts(runtime_->assets(), said);
  ASSERT_GE(fonts.faceCount(), 1u);
  EXPECT_EQ(fonts.faceName(0), "fonts/Ship.ttf");
  EXPECT_NE(said.str().find("Missing.ttf"), std::string::npos) << said.str();
  // DejaVu has no 铁: that glyph comes from a later face when the system has one.
  EXPECT_EQ(fonts.faceFor(U'A', 20), 0u);
  if (fonts.faceCount() > 1) {
    EXPECT_NE(fonts.faceFor(U'铁', 20), 0u);
  }
}

// A font cut short (a truncated install) is said once, its face draws nothing at any size, and
// the glyphs come from the faces that do read.
TEST_F(Render, AFontThatCannotBeReadIsSaidOnceAndSkipped) {
  std::filesystem::create_directories(root_ / "fonts");
  std::ofstream(root_ / "fonts" / "Cut.ttf") << std::string(64, '\x01');
  std::ofstream(root_ / "fonts" / "fonts.json") << R"(["Cut.ttf"])";
  std::ostringstream said;
  engine::sdl::FontSet fonts(runtime_->assets(), said);
  ASSERT_GE(fonts.faceCount(), 1u);
  ASSERT_EQ(fonts.faceName(0), "fonts/Cut.ttf");
  EXPECT_EQ(fonts.font(0, 20), nullptr);
  EXPECT_EQ(fonts.font(0, 40), nullptr);
  fonts.faceFor(U'A', 20);
  const std::string text = said.str();
  EXPECT_NE(text.find("font unreadable: fonts/Cut.ttf"), std::string::npos) << text;
  EXPECT_EQ(text.find("fonts/Cut.ttf", text.find("fonts/Cut.ttf") + 1), std::string::npos) << text;
  if (fonts.faceCount() > 1) {
    EXPECT_NE(fonts.faceFor(U'A', 20), 0u) << "a system font draws the text";
  }
}

}  // namespace

// Large scaled, tinted, mirrored pictures partly off the screen, drawn from their own pixels on
// the CPU, look as SDL's own scaled and tinted copy does.
TEST(ResampledCopies, MatchTheRenderersOwnScaledTintedCopy) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
  constexpr int kW = 400, kH = 300;
  SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888),
                   &SDL_FreeSurface);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(frame.get());
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  // Quarters: transparent, half-transparent red, opaque green, opaque white.
  SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888),
                     &SDL_FreeSurface);
  const Uint32 quarters[4] = {0x00000000u, 0x80d03020u, 0xff28c83cu, 0xffffffffu};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      static_cast<Uint32*>(picture->pixels)[y * picture->pitch / 4 + x] =
          quarters[(y / 100) * 2 + x / 100];
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture.get());
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

  engine::sdl::TexturedQuad quad;
  quad.min = {-110, -115};
  quad.max = {110, 115};
  quad.toPixels = engine::Affine2{1, 0, 0, -1, 60, 150};  // y up; the left part off the screen
  quad.flipX = true;
  quad.tint = {255, 200, 100, 160};
  auto draw = [&](bool resampled) {
    SDL_SetRenderDrawColor(renderer, 20, 40, 200, 255);
    SDL_RenderClear(renderer);
    engine::sdl::ResampledCopies copies(renderer);
    if (resampled)
      ASSERT_TRUE(copies.draw(*picture, quad, {kW, kH}));
    else
      engine::sdl::drawTexturedQuad(renderer, texture, nullptr, quad, true);
    SDL_RenderFlush(renderer);
    copies.endFrame();
  };
  auto at = [&](int x, int y) {
    const Uint32 p = static_cast<const Uint32*>(frame->pixels)[y * frame->pitch / 4 + x];
    return Rgb{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
               static_cast<int>(p & 255)};
  };
  draw(false);
  std::vector<Rgb> expected;
  // Each quarter, away from the edges where nearest and SDL's own sampling may round apart.
  const int points[][2] = {{5, 50},    {40, 60},   {5, 200},   {50, 250},  {120, 100},
                           {165, 140}, {120, 200}, {165, 255}, {250, 150}, {300, 20}};
  for (const auto& p : points) expected.push_back(at(p[0], p[1]));
  draw(true);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(near(at(points[i][0], points[i][1]), expected[i], 3))
        << "at " << points[i][0] << ", " << points[i][1] << ": " << at(points[i][0], points[i][1])
        << " instead of " << expected[i];
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

namespace {

// A frame of `width` × `height` in the window's pixel format, with a software renderer drawing on
// it, cleared to a deep blue.
struct SoftwareFrame {
  SoftwareFrame(int width, int height, Uint32 format = SDL_PIXELFORMAT_ARGB8888)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format), &SDL_FreeSurface),
        renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr) {
    EXPECT_NE(renderer, nullptr) << SDL_GetError();
    if (!renderer) return;
    SDL_SetRenderDrawColor(renderer, 20, 40, 200, 255);
    SDL_RenderClear(renderer);
  }
  ~SoftwareFrame() {
    if (renderer) SDL_DestroyRenderer(renderer);
  }
  SoftwareFrame(const SoftwareFrame&) = delete;
  SoftwareFrame& operator=(const SoftwareFrame&) = delete;

  /// What has been drawn, row after row.
  std::vector<Uint32> pixels() {
    SDL_RenderFlush(renderer);
    std::vector<Uint32> all;
    for (int y = 0; y < surface->h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                        y * surface->pitch);
      all.insert(all.end(), row, row + surface->w);
    }
    return all;
  }

  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface;
  SDL_Renderer* renderer;
};

struct BlendCase {
  const char* name;
  SDL_Color tint;
  bool flipX, flipY;
  engine::Vec2 centre, size;  // on the screen, pixels
  int tolerance = 0;          // SDL's own tinted copy rounds its own way, up to 2 off
};
std::ostream& operator<<(std::ostream& out, const BlendCase& c) {
  return out << c.name;
}

// A picture of every alpha from clear to opaque (with clear and opaque bands) in changing
// colours, and a frame under it of changing colours and alphas.
class BlendIntoFrame : public ::testing::TestWithParam<BlendCase> {
 protected:
  static constexpr int kW = 300, kH = 200, kOpaqueTop = 60, kOpaqueBottom = 90;
  using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    auto* p = static_cast<Uint32*>(picture_->pixels);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 170; ++x) {
        const Uint32 alpha = (y >= kOpaqueTop && y < kOpaqueBottom) || x >= 160 ? 255
                             : x < 10                                           ? 0
                                      : static_cast<Uint32>(x + y) % 256;
        p[y * picture_->pitch / 4 + x] = alpha << 24 | static_cast<Uint32>(x * 3 % 256) << 16 |
                                         static_cast<Uint32>(y * 5 % 256) << 8 |
                                         static_cast<Uint32>((x ^ y) % 256);
      }
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // The frame with the case's picture drawn between two rectangles, blended into the frame's
  // pixels or as before: copied from a resampled texture, or with SDL's own copy where that is
  // the cheaper way (one-to-one and untinted).
  std::vector<Uint32> draw(bool intoFrame) {
    SoftwareFrame frame(kW, kH);
    SDL_Renderer* renderer = frame.renderer;
    if (!renderer) return {};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 250, 180, 10, 90);  // under the picture, half clear
    const SDL_Rect under{0, 0, kW / 2, kH};
    SDL_RenderFillRect(renderer, &under);
    const BlendCase& c = GetParam();
    engine::sdl::TexturedQuad quad;
    quad.min = {-c.size.x / 2, -c.size.y / 2};
    quad.max = {c.size.x / 2, c.size.y / 2};
    quad.toPixels = engine::Affine2{1, 0, 0, -1, c.centre.x, c.centre.y};
    quad.flipX = c.flipX;
    quad.flipY = c.flipY;
    quad.tint = c.tint;
    quad.opaqueTop = kOpaqueTop;
    quad.opaqueBottom = kOpaqueBottom;
    engine::sdl::ResampledCopies copies(renderer);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture_.get());
    if (intoFrame) copies.setTarget(frame.surface.get());
    if (!copies.draw(*picture_, quad, {kW, kH})) {
      EXPECT_FALSE(intoFrame) << "large enough to go straight into the frame";
      engine::sdl::drawTexturedQuad(renderer, texture, nullptr, quad, true);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);  // over it: must stay on top
    const SDL_Rect over{kW / 2 - 10, kH / 2 - 10, 20, 20};
    SDL_RenderFillRect(renderer, &over);
    std::vector<Uint32> pixels = frame.pixels();
    copies.endFrame();
    SDL_DestroyTexture(texture);
    return pixels;
  }

  SurfacePtr picture_{SDL_CreateRGBSurfaceWithFormat(0, 170, 150, 32, SDL_PIXELFORMAT_ARGB8888),
                      &SDL_FreeSurface};
};

// SDL blends with the same sums as the game on x86-64; elsewhere its own blenders round their own
// way.
#if defined(__x86_64__)
constexpr int kBlendTolerance = 0;
#else
constexpr int kBlendTolerance = 2;
#endif

int largestDifference(Uint32 a, Uint32 b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
  return most;
}

}  // namespace

// Blended straight into the frame, a picture looks as the renderer's own blend of its resampled,
// tinted copy, or SDL's own one-to-one copy, does: to the bit where SDL blends as on x86-64 (within
// 2 of 255 on other CPUs, and where SDL tints a one-to-one copy itself); on top of what came
// before and under what comes after.
TEST_P(BlendIntoFrame, LooksAsTheRenderersOwnBlendedCopy) {
  const std::vector<Uint32> expected = draw(false), drawn = draw(true);
  ASSERT_EQ(drawn.size(), expected.size());
  int differing = 0, most = 0, firstAt = -1;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i] != expected[i]) {
      if (firstAt < 0) firstAt = static_cast<int>(i);
      ++differing;
      most = std::max(most, largestDifference(drawn[i], expected[i]));
    }
  EXPECT_LE(most, std::max(kBlendTolerance, GetParam().tolerance))
      << differing << " pixels differ, the first at " << firstAt % kW << ", " << firstAt / kW
      << ": " << std::hex << drawn[firstAt] << " instead of " << expected[firstAt];
  EXPECT_EQ(drawn[(kH / 2) * kW + kW / 2], 0xff000000u) << "what is drawn after lands on top";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlendIntoFrame,
    ::testing::Values(
        BlendCase{"FadingWhite", {255, 255, 255, 160}, false, false, {150, 100}, {220, 190}},
        BlendCase{"Untinted", {255, 255, 255, 255}, false, false, {150, 100}, {250, 180}},
        BlendCase{"ColourAndAlpha", {255, 200, 100, 160}, false, false, {150, 100}, {200, 170}},
        BlendCase{"AlmostClear", {255, 255, 255, 1}, false, false, {150, 100}, {220, 190}},
        BlendCase{"AlmostOpaque", {90, 255, 30, 254}, false, false, {150, 100}, {220, 190}},
        BlendCase{"MirroredAcross", {255, 255, 255, 200}, true, false, {150, 100}, {231, 177}},
        BlendCase{"UpsideDown", {200, 255, 255, 120}, false, true, {150, 100}, {201, 163}},
        BlendCase{"BothMirrors", {255, 255, 255, 90}, true, true, {150, 100}, {190, 181}},
        BlendCase{"ShrunkOnto", {255, 255, 255, 160}, false, false, {150, 100}, {167, 163}},
        BlendCase{"OffTheLeftAndTop", {255, 255, 255, 160}, false, false, {40, 30}, {300, 230}},
        BlendCase{
            "OffTheRightAndBottom", {255, 230, 255, 160}, true, false, {230, 140}, {260, 220}},
        BlendCase{"WiderThanTheFrame", {255, 255, 255, 160}, false, false, {150, 100}, {700, 500}},
        BlendCase{"OneToOne", {255, 255, 255, 255}, false, false, {150.3f, 100.6f}, {170, 150}},
        BlendCase{"OneToOneFading", {255, 255, 255, 128}, false, false, {150, 100}, {170, 150}, 2},
        BlendCase{
            "OneToOneMirrored", {255, 255, 255, 255}, true, false, {149.5f, 99.5f}, {171, 149}},
        BlendCase{
            "OneToOneOffTheCorner", {255, 255, 255, 255}, false, true, {10, 190}, {170, 150}}),
    [](const auto& c) { return std::string(c.param.name); });

namespace {

// A gauge's picture, 120 × 120 of smoothly changing colours and alphas (SDL's triangles may take
// a neighbouring pixel of it), swept from twelve o'clock.
class SweptIntoFrame : public ::testing::TestWithParam<float> {
 protected:
  static constexpr int kW = 200, kH = 160, kSide = 120;
  using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    auto* p = static_cast<Uint32*>(picture_->pixels);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        p[y * picture_->pitch / 4 + x] = static_cast<Uint32>(128 + (x + y) / 2) << 24 |
                                         static_cast<Uint32>(x) << 16 |
                                         static_cast<Uint32>(y) << 8 | 90u;
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // The frame with the gauge drawn at its rectangle: blended into the frame's pixels, or as SDL's
  // own triangles of the image's fill fan.
  std::vector<Uint32> draw(bool intoFrame) {
    SoftwareFrame frame(kW, kH);
    SDL_Renderer* renderer = frame.renderer;
    if (!renderer) return {};
    engine::Image image;
    image.fillMethod = engine::FillMethod::Radial;
    image.fillAmount = GetParam();
    const Vec2 min{-kSide / 2.0f, -kSide / 2.0f}, max{kSide / 2.0f, kSide / 2.0f};
    const engine::Affine2 toPixels{1, 0, 0, -1, kCentreX, kCentreY};
    const SDL_Color tint{255, 255, 255, 255};
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture_.get());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (intoFrame) {
      engine::sdl::TexturedQuad quad;
      quad.min = min;
      quad.max = max;
      quad.toPixels = toPixels;
      engine::sdl::ResampledCopies copies(renderer);
      copies.setTarget(frame.surface.get());
      EXPECT_TRUE(copies.draw(*picture_, quad, {kW, kH}, image.fillAmount));
      copies.endFrame();
    } else {
      std::vector<SDL_Vertex> vertices;
      std::vector<int> indices;
      const std::vector<Vec2> fan = image.fillFan(min, max);
      for (const Vec2& p : fan) {
        const Vec2 at = toPixels.apply(p);
        vertices.push_back({{at.x, at.y}, tint, {(p.x - min.x) / kSide, (max.y - p.y) / kSide}});
      }
      for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i)
        indices.insert(indices.end(), {0, i, i + 1});
      SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                         indices.data(), static_cast<int>(indices.size()));
    }
    std::vector<Uint32> pixels = frame.pixels();
    SDL_DestroyTexture(texture);
    return pixels;
  }

  // How far the centre of pixel (x, y) lies from the sweep's start and end rays.
  static float offTheRays(int x, int y, float sweep) {
    const float px = static_cast<float>(x) + 0.5f - kCentreX;
    const float py = kCentreY - (static_cast<float>(y) + 0.5f);
    auto fromRay = [&](float dx, float dy) {
      const float along = std::max(0.0f, px * dx + py * dy);
      return std::hypot(px - along * dx, py - along * dy);
    };
    const float end = sweep * 6.2831853f;
    return std::min(fromRay(0, 1), fromRay(std::sin(end), std::cos(end)));
  }

  static constexpr float kCentreX = 100, kCentreY = 80;
  SurfacePtr picture_{SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888),
                      &SDL_FreeSurface};
};

}  // namespace

// A radial fill blended straight into the frame covers what SDL's triangles of its fill fan
// cover, with the same pixels: only along the sweep's two edges may a pixel fall the other way.
TEST_P(SweptIntoFrame, CoversWhatTheFillFansTrianglesCover) {
  const std::vector<Uint32> expected = draw(false), drawn = draw(true);
  ASSERT_EQ(drawn.size(), expected.size());
  int inside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Uint32 want = expected[y * kW + x], got = drawn[y * kW + x];
      if (want != 0xff1428c8u) ++inside;
      // SDL blends triangles with sums of its own: up to 2 apart, the frame's alpha (never shown)
      // more.
      if (largestDifference(want & 0xffffffu, got & 0xffffffu) <= 2 ||
          offTheRays(x, y, GetParam()) < 1.5f)
        continue;
      ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << got << " instead of " << want;
      return;
    }
  EXPECT_NEAR(inside, GetParam() * kSide * kSide, kSide * 2) << "the sweep covers its part";
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweptIntoFrame,
                         ::testing::Values(0.05f, 0.25f, 0.4f, 0.5f, 0.6f, 0.875f, 0.99f));

// A turned picture on the software renderer is copied unfiltered, as drawTexturedQuad says, also
// where SDL batches its copies (a window's renderer): the scale mode must still hold when SDL runs
// the queued copy, not only when it is queued.
TEST(TurnedCopies, AreUnfilteredOnTheSoftwareRendererWhenBatched) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    engine::sdl::WindowPtr window(SDL_CreateWindow("turned", 0, 0, 120, 120, SDL_WINDOW_HIDDEN));
    ASSERT_TRUE(window) << SDL_GetError();
    engine::sdl::RendererPtr renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    ASSERT_TRUE(renderer) << SDL_GetError();
    SDL_SetRenderDrawColor(renderer.get(), 20, 40, 200, 255);
    SDL_RenderClear(renderer.get());
    // Stripes of red and green two pixels wide: any filtered pixel mixes them.
    engine::sdl::SurfacePtr stripes(
        SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_ARGB8888));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        static_cast<Uint32*>(stripes->pixels)[y * stripes->pitch / 4 + x] =
            (x / 2) % 2 ? 0xffd03020u : 0xff28c83cu;
    engine::sdl::TexturePtr texture(SDL_CreateTextureFromSurface(renderer.get(), stripes.get()));
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    engine::sdl::TexturedQuad quad;
    quad.min = {-30, -30};
    quad.max = {30, 30};
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    quad.toPixels = engine::Affine2{c, s, s, -c, 60, 60};
    quad.opaque = true;
    engine::sdl::drawTexturedQuad(renderer.get(), texture.get(), nullptr, quad, true);
    SDL_Surface* frame = SDL_GetWindowSurface(window.get());
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    SDL_RenderFlush(renderer.get());
    int mixed = 0;
    for (int y = 0; y < frame->h; ++y)
      for (int x = 0; x < frame->w; ++x) {
        const Uint32 p =
            static_cast<const Uint32*>(frame->pixels)[y * frame->pitch / 4 + x] & 0xffffffu;
        mixed += p != 0xd03020u && p != 0x28c83cu && p != 0x1428c8u;
      }
    EXPECT_EQ(mixed, 0) << "pixels between the stripes' two colours";
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

struct BlurCase {
  const char* name;
  int width, height;
  float radius;
  Uint32 format;
};
std::ostream& operator<<(std::ostream& out, const BlurCase& c) {
  return out << c.name;
}

// A frame of hard edges: bars of changing colours, a white disc and a black square on a gradient.
void drawEdges(SDL_Renderer* renderer, int width, int height) {
  for (int x = 0; x < width; x += 48) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(x % 256), static_cast<Uint8>(255 - x % 256),
                           static_cast<Uint8>(x / 3 + 40), 255);
    const SDL_Rect bar{x, 0, 24, height};
    SDL_RenderFillRect(renderer, &bar);
  }
  for (int y = 0; y < height; ++y)
    for (int x = width / 3; x < width; ++x) {
      const int dx = x - width * 2 / 3, dy = y - height / 2, r = height / 4;
      const bool disc = dx * dx + dy * dy<r * r, square = x> width - r && y < r;
      if (!disc && !square) continue;
      const Uint8 v = disc ? 255 : 0;
      SDL_SetRenderDrawColor(renderer, v, v, v, 255);
      SDL_RenderDrawPoint(renderer, x, y);
    }
}

class BlurOnCpu : public ::testing::TestWithParam<BlurCase> {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // The case's frame blurred under the game's tint, by the renderer's copies (read back from its
  // surface) or on the CPU in the surface's own pixels.
  // `shade`: the guide's shade over it, in the blur's own pass or filled after it.
  std::vector<Uint32> blurred(bool onCpu, bool shade = false, bool inOnePass = false) {
    const BlurCase& c = GetParam();
    SoftwareFrame frame(c.width, c.height, c.format);
    if (!frame.renderer) return {};
    drawEdges(frame.renderer, c.width, c.height);
    engine::sdl::BlurPass blur(frame.renderer);
    const SDL_Color guideShade{0, 0, 0, 38};
    const bool laid =
        blur.draw(nullptr, c.width, c.height, c.radius, {0.55f, 0.6f, 0.7f, 0.92f},
                  onCpu ? frame.surface.get() : nullptr, inOnePass ? guideShade : SDL_Color{});
    EXPECT_EQ(laid, inOnePass && onCpu);
    if (shade && !laid)
      engine::sdl::blendFill(*frame.surface, {0, 0, c.width, c.height}, guideShade);
    SDL_SetRenderDrawColor(frame.renderer, 255, 0, 0, 255);  // over it: must stay on top
    SDL_RenderDrawPoint(frame.renderer, 0, 0);
    return frame.pixels();
  }
};

}  // namespace

// Blurred on the CPU, a frame looks as the renderer's own copies blur it: the same spread, place
// and tint, only evenly brighter (each of the renderer's dozens of blended copies rounds down, and
// OpenGL ES 2 on a phone does not), and what is drawn after lands on top.
TEST_P(BlurOnCpu, LooksAsTheRenderersOwnBlur) {
  const std::vector<Uint32> expected = blurred(false), drawn = blurred(true);
  ASSERT_EQ(drawn.size(), expected.size());
  ASSERT_FALSE(drawn.empty());
  double apart = 0, brighter = 0;
  int most = 0;
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    most = std::max(most, largestDifference(drawn[i] & 0xffffffu, expected[i] & 0xffffffu));
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((drawn[i] >> shift) & 255) -
                    static_cast<int>((expected[i] >> shift) & 255);
      apart += std::abs(d);
      brighter += d;
    }
  }
  const double channels = 3.0 * static_cast<double>(drawn.size());
  apart /= channels;
  brighter /= channels;
  std::cout << GetParam().name << ": brighter by " << brighter << " on the mean, " << apart
            << " apart, at most " << most << "\n";
  EXPECT_GE(brighter, 0);
  EXPECT_LE(brighter, 9);
  EXPECT_LE(apart - brighter, 1) << "the same picture but for its brightness";
  EXPECT_LE(most, 16);
  EXPECT_EQ(drawn[0] & 0xffffffu, 0xff0000u) << "what is drawn after lands on top";
}

// A shade laid in the blur's own pass is the same to the bit as one filled after it.
TEST_P(BlurOnCpu, LaysAShadeInTheSamePassAsAFillAfterIt) {
  const std::vector<Uint32> filled = blurred(true, true), laid = blurred(true, true, true);
  ASSERT_FALSE(laid.empty());
  EXPECT_EQ(laid, filled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlurOnCpu,
    ::testing::Values(BlurCase{"Game320x180", 320, 180, 8, SDL_PIXELFORMAT_ARGB8888},
                      BlurCase{"WindowFormat", 320, 180, 8, SDL_PIXELFORMAT_RGB888},
                      BlurCase{"OddSizes", 333, 187, 13, SDL_PIXELFORMAT_ARGB8888},
                      BlurCase{"EighthOfTheSize", 641, 361, 20, SDL_PIXELFORMAT_RGB888},
                      BlurCase{"SixteenthOfTheSize", 641, 361, 40, SDL_PIXELFORMAT_RGB888},
                      BlurCase{"AtFullSize", 121, 91, 2.5f, SDL_PIXELFORMAT_ARGB8888},
                      BlurCase{"ThinStrip", 400, 9, 20, SDL_PIXELFORMAT_ARGB8888}),
    [](const auto& c) { return std::string(c.param.name); });

namespace {

struct FillCase {
  const char* name;
  SDL_Color colour;
  SDL_FRect rect;
  Uint32 format;
};
std::ostream& operator<<(std::ostream& out, const FillCase& c) {
  return out << c.name;
}

class FillOnCpu : public ::testing::TestWithParam<FillCase> {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // A frame of every byte value in every lane, the case's colour blended over its rectangle by
  // the renderer or on the CPU.
  std::vector<Uint32> filled(bool onCpu) {
    const FillCase& c = GetParam();
    SoftwareFrame frame(203, 101, c.format);
    if (!frame.renderer) return {};
    SDL_Surface& surface = *frame.surface;
    for (int y = 0; y < surface.h; ++y)
      for (int x = 0; x < surface.w; ++x)
        static_cast<Uint32*>(surface.pixels)[y * surface.pitch / 4 + x] =
            static_cast<Uint32>((x * 37 + y * 11) % 256) << 24 |
            static_cast<Uint32>((x + y * 3) % 256) << 16 | static_cast<Uint32>(x * 5 % 256) << 8 |
            static_cast<Uint32>((x ^ y) % 256);
    if (onCpu) {
      engine::sdl::blendFill(surface, engine::sdl::filledPixels(c.rect), c.colour);
    } else {
      SDL_SetRenderDrawBlendMode(frame.renderer, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(frame.renderer, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
      SDL_RenderFillRectF(frame.renderer, &c.rect);
    }
    return frame.pixels();
  }
};

}  // namespace

// Blended on the CPU, a plain colour fills the pixels SDL's own blended fill does, to the bit.
TEST_P(FillOnCpu, IsTheRenderersOwnBlendedFill) {
  const std::vector<Uint32> expected = filled(false), drawn = filled(true);
  ASSERT_FALSE(drawn.empty());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    ASSERT_EQ(drawn[i], expected[i]) << "at " << i % 203 << ", " << i / 203 << std::hex << ": "
                                     << drawn[i] << " instead of " << expected[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillOnCpu,
    ::testing::Values(
        FillCase{"GuideShade", {0, 0, 0, 38}, {0, 0, 203, 101}, SDL_PIXELFORMAT_ARGB8888},
        FillCase{"WindowFormat", {0, 0, 0, 38}, {0, 0, 203, 101}, SDL_PIXELFORMAT_RGB888},
        FillCase{"Coloured", {250, 120, 7, 200}, {0, 0, 203, 101}, SDL_PIXELFORMAT_ARGB8888},
        FillCase{"AlmostClear", {255, 255, 255, 1}, {0, 0, 203, 101}, SDL_PIXELFORMAT_RGB888},
        FillCase{"AlmostOpaque", {30, 255, 90, 254}, {0, 0, 203, 101}, SDL_PIXELFORMAT_ARGB8888},
        FillCase{"BetweenPixels",
                 {90, 60, 200, 128},
                 {10.7f, 3.2f, 150.6f, 40.9f},
                 SDL_PIXELFORMAT_ARGB8888},
        FillCase{
            "OffTheEdges", {90, 60, 200, 128}, {-20.5f, 60.5f, 300, 80}, SDL_PIXELFORMAT_RGB888},
        FillCase{"OddWidth", {200, 10, 90, 77}, {3, 5, 7, 9}, SDL_PIXELFORMAT_ARGB8888}),
    [](const auto& c) { return std::string(c.param.name); });
