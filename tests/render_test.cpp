#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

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
#include "engine/sdl/font_set.h"
#include "engine/sdl/resampled_copies.h"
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
