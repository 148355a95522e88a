// One 1280 × 720 frame through the software renderer, offscreen: backgrounds, 600 sprites (a
// sea full of charges, torpedoes, mines, bubbles and submarines, a quarter of the charges
// turned) and 60 text labels (floating crew and hit texts, HUD captions, Latin and Chinese).
// The bare-SDL case copies the same textures to the same places with no engine around it:
// the floor for this renderer.
//
// Also a nuclear blast, the largest picture the game blends, drawn the three ways the software
// renderer can: SDL's own scaled, alpha-tinted copy, resampled into a texture first, and blended
// straight into the frame; and the rasterising of the most complex picture the game takes, beside
// its own most complex; and the first-run guide's blur and shade, through SDL's copies and on the
// CPU.
//
//   build/bench/render_bench --benchmark_time_unit=ms
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <array>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sdl/blur_pass.h"
#include "engine/sdl/frame_renderer.h"
#include "engine/sdl/resampled_copies.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/sdl/svg_raster.h"
#include "engine/ui.h"

namespace {

struct Kind {
  const char* picture;
  engine::Vec2 size;  // world units
  int count;
};
// 4 backgrounds + 596 = 600 sprites.
constexpr std::array<Kind, 7> kKinds{{{"art/world/charge0.svg", {0.4f, 0.56f}, 200},
                                      {"art/world/torpedo0.svg", {0.24f, 0.9f}, 120},
                                      {"art/world/mine.svg", {0.7f, 0.7f}, 60},
                                      {"art/world/bubbles.svg", {0.3f, 0.6f}, 140},
                                      {"art/world/pickup_bomb.svg", {0.9f, 0.9f}, 40},
                                      {"art/world/sub3.svg", {2.4f, 0.72f}, 24},
                                      {"art/world/sub7.svg", {3.0f, 0.9f}, 12}}};

engine::SpriteRenderer& addSprite(engine::Scene& scene, const char* picture, engine::Vec2 size,
                                  engine::Vec3 at) {
  auto& object = scene.createObject("Sprite");
  object.setLocalPosition(at);
  auto& sprite = object.addComponent<engine::SpriteRenderer>();
  sprite.picture = picture;
  sprite.size = size;
  return sprite;
}

engine::GameObject& addLabel(engine::Scene& scene, engine::GameObject& canvas,
                             const std::string& text, float size, engine::Vec2 at) {
  auto& object = scene.createObject("Label");
  object.setParent(&canvas, false);
  object.setLocalPosition({at.x, at.y, 0});
  object.addComponent<engine::UiRect>().size = {320, 80};
  auto& label = object.addComponent<engine::TextLabel>();
  label.text = text;
  label.fontSize = size;
  return object;
}

void buildScene(engine::Runtime& runtime) {
  engine::Scene& scene = runtime.scene();
  engine::Random& random = runtime.random();
  auto& camera = scene.createObject("Camera");
  camera.setLocalPosition({0, -2, -10});
  camera.addComponent<engine::Camera>().orthographicSize = 5;
  for (float x : {-10.0f, 10.0f}) {
    addSprite(scene, "art/world/sky.svg", {20, 4}, {x, 2, 5});
    addSprite(scene, "art/world/sea.svg", {20, 8}, {x, -4, 5});
  }
  int turned = 0;
  for (const Kind& kind : kKinds)
    for (int i = 0; i < kind.count; ++i) {
      auto& s = addSprite(scene, kind.picture, kind.size,
                          {random.range(-8.5f, 8.5f), random.range(-6.8f, 2.5f), 0});
      if (kind.picture == kKinds[0].picture && turned++ % 4 == 0)
        s.object().setLocalEulerAngles({0, 0, random.range(0.0f, 90.0f)});
      s.flipX = random.range(0, 2) == 1;
    }

  auto& world = scene.createObject("Floating");
  world.addComponent<engine::Canvas>().worldSpace = true;
  world.setLocalScale({0.01f, 0.01f, 1});
  for (int i = 0; i < 40; ++i)
    addLabel(scene, world,
             i % 2 ? "+" + std::to_string(2 + i % 9) : "-" + std::to_string(100 * (1 + i % 3)), 56,
             {random.range(-800.0f, 800.0f), random.range(-600.0f, 200.0f)});
  auto& hud = scene.createObject("Hud");
  hud.addComponent<engine::Canvas>();
  auto& scaler = hud.addComponent<engine::CanvasScaler>();
  scaler.referenceResolution = {1920, 1080};
  scaler.matchWidthOrHeight = 1;
  const char* captions[] = {"Merit 1250", "第 3 关", "杀敌数：12", "用时：01:42",
                            "Ironwake 铁甲航迹"};
  for (int i = 0; i < 20; ++i)
    addLabel(
        scene, hud, captions[i % 5], 40,
        {-700.0f + 350.0f * static_cast<float>(i % 5), 450.0f - 60.0f * static_cast<float>(i / 5)});
}

struct Bench {
  Bench() {
    engine::SdlPlatformOptions options;
    options.offscreen = true;
    platform = engine::SdlPlatform::create(options, std::cerr);
    engine::RuntimeOptions runtimeOptions;
    runtimeOptions.assetRoots = {IRONWAKE_SOURCE_ASSETS};
    runtimeOptions.seed = 7;
    runtime = std::make_unique<engine::Runtime>(runtimeOptions, *platform, prefs);
    buildScene(*runtime);
    runtime->frame(1.0 / 60);  // rasterises every picture and glyph once
  }
  engine::Preferences prefs;
  std::unique_ptr<engine::SdlPlatform> platform;
  std::unique_ptr<engine::Runtime> runtime;
};

void EngineFrame(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) bench.runtime->frame(1.0 / 60);
  state.counters["sprites"] = bench.platform->frameRenderer().spritesDrawn();
}
BENCHMARK(EngineFrame)->Unit(benchmark::kMillisecond);

// The same sprite pixels with bare SDL: one texture per picture at the size the engine
// rasterised it, copied to the same number of places, a quarter of the charges turned.
void BareSdlCopies(benchmark::State& state) {
  SDL_Init(SDL_INIT_EVENTS);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* frame =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 720);
  SDL_SetRenderTarget(renderer, frame);
  struct Copy {
    SDL_Texture* texture;
    SDL_FRect dst;
    double angle;
  };
  std::vector<SDL_Texture*> textures;
  std::vector<Copy> copies;
  engine::Random random(7);
  auto load = [&](const char* picture, engine::Vec2 size) {
    const std::string path = std::string(IRONWAKE_SOURCE_ASSETS) + "/" + picture;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    SDL_Surface* s =
        IMG_LoadSizedSVG_RW(rw, static_cast<int>(size.x * 72), static_cast<int>(size.y * 72));
    SDL_RWclose(rw);
    textures.push_back(SDL_CreateTextureFromSurface(renderer, s));
    SDL_FreeSurface(s);
    return textures.back();
  };
  // 72 pixels a world unit; the tiles at x = ±10 start at pixels -800 and 640.
  SDL_Texture* sky = load("art/world/sky.svg", {20, 4});
  SDL_Texture* sea = load("art/world/sea.svg", {20, 8});
  for (float x : {-800.0f, 640.0f}) {
    copies.push_back({sky, {x, -72, 1440, 288}, 0});
    copies.push_back({sea, {x, 216, 1440, 576}, 0});
  }
  for (const Kind& kind : kKinds) {
    SDL_Texture* t = load(kind.picture, kind.size);
    for (int i = 0; i < kind.count; ++i)
      copies.push_back({t,
                        {random.range(0.0f, 1250.0f), random.range(0.0f, 700.0f), kind.size.x * 72,
                         kind.size.y * 72},
                        kind.picture == kKinds[0].picture && i % 4 == 0 ? 45.0 : 0.0});
  }
  for (auto _ : state) {
    SDL_RenderClear(renderer);
    for (const Copy& c : copies)
      if (c.angle != 0)
        SDL_RenderCopyExF(renderer, c.texture, nullptr, &c.dst, c.angle, nullptr, SDL_FLIP_NONE);
      else
        SDL_RenderCopyF(renderer, c.texture, nullptr, &c.dst);
    SDL_RenderFlush(renderer);
  }
  for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
  SDL_DestroyTexture(frame);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BareSdlCopies)->Unit(benchmark::kMillisecond);

// A nuclear blast 1,100 pixels across, from a picture rasterised at 900, fading (alpha 160) over
// a 2400 × 1080 frame and partly off its top: the frame is cleared and the blast drawn, as
// `how` says; the floor is an opaque one-to-one copy of as many pixels. The counter is the cost
// of each pixel the blast covers, the clear included.
enum class BlastWay { OpaqueCopy, SdlCopy, ThroughTexture, IntoFrame };
void BlastOverFrame(benchmark::State& state, BlastWay how) {
  SDL_Init(SDL_INIT_EVENTS);
  constexpr int kW = 2400, kH = 1080, kSide = 1100;
  engine::sdl::SurfacePtr frame(
      SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888));
  engine::sdl::RendererPtr renderer(SDL_CreateSoftwareRenderer(frame.get()));
  const auto svg = engine::Assets({IRONWAKE_SOURCE_ASSETS}).read("art/world/nuke_blast.svg");
  engine::sdl::SvgRaster blast =
      svg ? engine::sdl::rasteriseSvg(*svg, {900, 900}, 1, false) : engine::sdl::SvgRaster{};
  if (!blast.argb) {
    state.SkipWithError("no art/world/nuke_blast.svg");
    return;
  }
  engine::sdl::TexturePtr texture(SDL_CreateTextureFromSurface(renderer.get(), blast.argb.get()));
  engine::sdl::TexturePtr opaque(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STATIC, kSide, kSide - 100));
  const SDL_Rect opaqueAt{1300 - kSide / 2, 0, kSide, kSide - 100};
  engine::sdl::TexturedQuad quad;
  quad.min = {-kSide / 2.0f, -kSide / 2.0f};
  quad.max = {kSide / 2.0f, kSide / 2.0f};
  quad.toPixels = engine::Affine2{1, 0, 0, -1, 1300, 450};
  quad.tint = {255, 255, 255, 160};
  engine::sdl::ResampledCopies copies(renderer.get());
  for (auto _ : state) {
    SDL_RenderClear(renderer.get());
    if (how == BlastWay::IntoFrame) copies.setTarget(frame.get());
    if (how == BlastWay::OpaqueCopy)
      SDL_RenderCopy(renderer.get(), opaque.get(), nullptr, &opaqueAt);
    else if (how == BlastWay::SdlCopy)
      engine::sdl::drawTexturedQuad(renderer.get(), texture.get(), nullptr, quad, true);
    else
      copies.draw(*blast.argb, quad, {kW, kH});
    SDL_RenderFlush(renderer.get());
    copies.endFrame();
    // Each frame a new size, as a growing blast is: no texture is drawn twice unchanged.
    quad.max.x += 1e-3f;
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kSide) * (kSide - 100),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BlastOverFrame, opaque_copy, BlastWay::OpaqueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlastOverFrame, sdl_copy, BlastWay::SdlCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlastOverFrame, through_texture, BlastWay::ThroughTexture)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlastOverFrame, into_frame, BlastWay::IntoFrame)->Unit(benchmark::kMillisecond);

// A text gradient as the game's: the glyphs' bottom corners one colour, their top ones another.
class TwoTone : public engine::MeshEffect {
 public:
  static void declare(engine::ClassBuilder<TwoTone>&) {}
  void modifyMesh(std::vector<engine::UiVertex>& vertices) override {
    for (std::size_t i = 0; i < vertices.size(); ++i)
      vertices[i].color = i % 4 == 1 || i % 4 == 2 ? engine::Color32{255, 230, 80, 255}
                                                   : engine::Color32{255, 120, 20, 255};
  }
};

// The HUD's and the result panel's text at 2400 × 1080 in the window's pixel format: a victory
// caption, a two-tone title, the counters and a line of Chinese, drawn by the frame renderer
// through SDL's copies and triangles or straight into the frame's pixels. No sprites: the frame
// is the clear and the text.
void TextOverFrame(benchmark::State& state, bool intoFrame) {
  SDL_Init(SDL_INIT_EVENTS);
  TTF_Init();
  constexpr int kW = 2400, kH = 1080;
  {
    engine::sdl::SurfacePtr frame(
        SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888));
    engine::sdl::RendererPtr renderer(SDL_CreateSoftwareRenderer(frame.get()));
    engine::HeadlessPlatform platform;
    platform.screen = {kW, kH};
    engine::Preferences prefs;
    engine::RuntimeOptions options;
    options.assetRoots = {IRONWAKE_SOURCE_ASSETS};
    engine::Runtime runtime(options, platform, prefs);
    engine::Scene& scene = runtime.scene();
    auto& hud = scene.createObject("Hud");
    hud.addComponent<engine::Canvas>();
    auto& scaler = hud.addComponent<engine::CanvasScaler>();
    scaler.referenceResolution = {1920, 1080};
    scaler.matchWidthOrHeight = 1;
    auto wide = [&](const std::string& text, float size, engine::Vec2 at) -> engine::GameObject& {
      engine::GameObject& label = addLabel(scene, hud, text, size, at);
      label.getComponent<engine::UiRect>()->size = {1800, size * 1.5f};
      return label;
    };
    wide("VICTORY", 160, {0, 250}).addComponent<TwoTone>();
    wide("杀敌数：128   用时：03:27", 83, {0, 60});
    wide("Subs to sink 12", 56, {-500, 450});
    wide("Merit 12500", 56, {500, 450});
    wide("Level 25", 72, {0, -200});
    std::ostringstream said;
    engine::sdl::FrameRenderer drawer(renderer.get(), said);
    auto draw = [&] {
      drawer.draw(runtime, nullptr, {kW, kH}, intoFrame ? frame.get() : nullptr);
      SDL_RenderFlush(renderer.get());
    };
    draw();  // the glyphs are rasterised once
    for (auto _ : state) draw();
  }
  TTF_Quit();
}
BENCHMARK_CAPTURE(TextOverFrame, through_sdl, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TextOverFrame, into_frame, true)->Unit(benchmark::kMillisecond);

// The first-run guide's blur and shade over a 2400 × 1080 frame in the window's pixel format, as
// a 2400 × 1080 screen sizes them: through the renderer's own copies (the frame read back into a
// texture first) or on the CPU in the frame's pixels.
void GuideBlurOverFrame(benchmark::State& state, bool onCpu) {
  SDL_Init(SDL_INIT_EVENTS);
  constexpr int kW = 2400, kH = 1080;
  engine::sdl::SurfacePtr frame(
      SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888));
  engine::sdl::RendererPtr renderer(SDL_CreateSoftwareRenderer(frame.get()));
  engine::Random random(3);
  for (int i = 0; i < 400; ++i) {
    SDL_SetRenderDrawColor(renderer.get(), static_cast<Uint8>(random.range(0, 256)),
                           static_cast<Uint8>(random.range(0, 256)),
                           static_cast<Uint8>(random.range(0, 256)), 255);
    const SDL_Rect r{random.range(0, kW), random.range(0, kH), random.range(8, 300),
                     random.range(8, 300)};
    SDL_RenderFillRect(renderer.get(), &r);
  }
  const SDL_FRect whole{0, 0, kW, kH};
  const SDL_Color shade{0, 0, 0, 38};
  engine::sdl::BlurPass blur(renderer.get());
  for (auto _ : state) {
    // On the CPU the shade goes in the blur's own pass, as the guide's does.
    if (!blur.draw(nullptr, kW, kH, kH / 83.6f, {0.55f, 0.6f, 0.7f, 0.92f},
                   onCpu ? frame.get() : nullptr, shade)) {
      SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer.get(), shade.r, shade.g, shade.b, shade.a);
      SDL_RenderFillRectF(renderer.get(), &whole);
    }
    SDL_RenderFlush(renderer.get());
  }
}
BENCHMARK_CAPTURE(GuideBlurOverFrame, renderer_copies, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GuideBlurOverFrame, on_cpu, true)->Unit(benchmark::kMillisecond);

}  // namespace

IRONWAKE_COMPONENT(TwoTone)

// Rasterising at full screen the most complex picture the picture cache takes at load (20,000
// numbers: a path of 10,000 segments), beside the game's own most complex picture: the cap keeps
// the worst case to a fraction of a second.
void RasteriseCappedPicture(benchmark::State& state) {
  std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><path d="M0 0)";
  for (int i = 0; i < 9999; ++i)
    svg += " L" + std::to_string(i % 100) + " " + std::to_string(i * 37 % 100);
  svg += R"("/></svg>)";
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::sdl::rasteriseSvg(svg, {1280, 720}, 1, false));
}
BENCHMARK(RasteriseCappedPicture)->Unit(benchmark::kMillisecond);

void RasteriseGamesMostComplexPicture(benchmark::State& state) {
  const auto svg = engine::Assets({IRONWAKE_SOURCE_ASSETS}).read("art/world/boss1.svg");
  if (!svg) {
    state.SkipWithError("no art/world/boss1.svg");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::sdl::rasteriseSvg(*svg, {1280, 720}, 1, false));
}
BENCHMARK(RasteriseGamesMostComplexPicture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
