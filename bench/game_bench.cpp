// The game's own cost per frame, headless at 60 fps with seed 1 and the autopilot playing:
//
//   game_bench level N      logic and physics of level N (60 s of play from its start)
//   game_bench stress       200 submarines, 1,000 torpedoes and 300 depth charges at sea at once
//   game_bench render W H [RENDERER...]
//                           level 30 drawn into a W×H frame, a nuclear bomb launched every 5 s,
//                           pictures rasterised aside as in the game's window (the CPU time of
//                           that thread is printed apart). RENDERER: "software" (SDL's software
//                           renderer offscreen, the default), "window" (a window with the
//                           renderer the game picks), "opengles2" (a window with SDL's OpenGL ES 2
//                           renderer), or "all" for the three in turn; a window needs a display.
//                           Each also prints the wall-clock time of a frame's drawing (a GPU
//                           driver works on threads of its own) and the resident memory at the end.
//   game_bench paused W H [RENDERER...]
//                           the same level played for 10 s, then paused for 600 frames: what a
//                           paused frame costs with the pause panel's background blur (a tree whose
//                           panel has no blur of its own is given one over the guide's material, so
//                           that trees compare), and the first second of play after it; the
//                           first ten paused frames, paced at 60 a second as in a window, are
//                           also printed one by one.
//   game_bench guide W H [RENDERER...]
//                           level 1 as a new player first sees it: the first-run guide over its
//                           blur, with the sea playing on behind it (no autopilot), 600 frames
//                           after 120 of warming up.
//
// Prints the mean, 99th percentile and worst frame in microseconds of this thread's CPU time. The
// autopilot's own planning (it plays by looking at the whole sea each frame) is measured apart
// and left out: the figures are the game's logic, physics and (for render) drawing.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_data.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"
#include "game/Autopilot.h"
#include "game/CanvaScr.h"

namespace {

double micros(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}
double threadMicros() {
  return micros(CLOCK_THREAD_CPUTIME_ID);
}

// This process's resident memory now, from the kernel's status file.
double residentMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %lf kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes / 1024;
}

// Forwards to the real platform and keeps the CPU time of each render with its present.
class TimedPlatform final : public engine::Platform {
 public:
  explicit TimedPlatform(engine::Platform& inner) : inner_(inner) {}
  void pollInput(engine::Runtime& r) override { inner_.pollInput(r); }
  void render(engine::Runtime& r) override {
    const double start = threadMicros(), wallStart = micros(CLOCK_MONOTONIC);
    inner_.render(r);
    inner_.present(r);
    renders.push_back(threadMicros() - start);
    wallRenders.push_back(micros(CLOCK_MONOTONIC) - wallStart);
  }
  engine::ScreenSize screenSize() const override { return inner_.screenSize(); }
  void openUrl(std::string_view url) override { inner_.openUrl(url); }
  std::string systemLanguage() const override { return inner_.systemLanguage(); }
  std::vector<double> renders, wallRenders;

 private:
  engine::Platform& inner_;
};

void report(const char* what, std::vector<double> samples, std::size_t objects) {
  if (samples.empty()) return;
  double sum = 0;
  for (double s : samples) sum += s;
  std::sort(samples.begin(), samples.end());
  std::printf("%s frames=%zu mean_us=%.1f p99_us=%.1f worst_us=%.1f objects_at_end=%zu\n", what,
              samples.size(), sum / static_cast<double>(samples.size()),
              samples[samples.size() * 99 / 100], samples.back(), objects);
}

struct Game {
  /// `guide`: a store that has never seen the first-run guide, and nobody to close it.
  explicit Game(engine::Platform& platform, int level, bool guide = false)
      : runtime(options(), platform, prefs) {
    prefs.setInt("_Level", level);
    game::CanvaScr::isRuning = true;
    if (!guide) {
      prefs.setInt("_guidesDone", 1);
      runtime.addInputHandler([this, pilot = game::Autopilot(1)](engine::Runtime& r) mutable {
        const double start = threadMicros();
        pilot(r);
        pilotMicros += threadMicros() - start;
      });
    }
    if (auto error = runtime.loadScene(1)) {
      std::fprintf(stderr, "game_bench: %s\n", error->describe().c_str());
      std::exit(2);
    }
  }
  static engine::RuntimeOptions options() {
    engine::RuntimeOptions o;
    o.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
    o.scenes = {"scenes/loading.json", "scenes/game.json"};
    o.seed = 1;
    return o;
  }
  /// `paced`: each frame begins a sixtieth of a second after the last, as the game's window
  /// paces them, so that pictures rasterised aside come in the frames they would come in.
  std::vector<double> play(int frames, bool paced = false) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      pilotMicros = 0;
      const double start = threadMicros(), wallStart = micros(CLOCK_MONOTONIC);
      runtime.frame(1.0 / 60);
      samples.push_back(threadMicros() - start - pilotMicros);
      const double left = 1e6 / 60 - (micros(CLOCK_MONOTONIC) - wallStart);
      if (paced && left > 0) SDL_Delay(static_cast<Uint32>(left / 1000));
    }
    return samples;
  }
  double pilotMicros = 0;
  engine::Preferences prefs;
  engine::Runtime runtime;
};

// Fills the sea: copies of the game's own templates spread over the view.
void crowd(Game& g) {
  engine::Scene& scene = g.runtime.scene();
  engine::Random random(7);
  engine::GameObject* enemies = scene.findByPath("Enemys");
  auto spread = [&](const char* name, int count, float yLow, float yHigh,
                    engine::GameObject* parent) {
    engine::GameObject* original = scene.findTemplate(name);
    if (!original) {
      std::fprintf(stderr, "game_bench: no template %s\n", name);
      std::exit(2);
    }
    for (int i = 0; i < count; ++i)
      scene.instantiate(*original, {random.range(-8.0f, 8.0f), random.range(yLow, yHigh), 0}, {},
                        parent);
  };
  spread("Submarine3", 100, -6.5f, -1.5f, enemies);
  spread("Submarine7", 100, -6.5f, -1.5f, enemies);
  spread("Torpedo0", 1000, -6.5f, -0.5f, nullptr);
  spread("OilDrum0", 300, -6.5f, -0.2f, nullptr);
}

// The pause panel's blur: the panel's own, or one made like it.
void blurBehindPause(engine::Scene& scene) {
  engine::GameObject* panel = scene.findByPath("Hud/PauseMenu");
  if (!panel || panel->findChild("Blur")) return;
  auto& layer = scene.createObject("Blur");
  layer.setParent(panel, false);
  auto& blur = layer.addComponent<engine::BackgroundBlur>();
  blur.material = scene.findByPath("FrontCanvas/BackBlurMat")->getComponent<engine::Material>();
  blur.color = {0.55f, 0.6f, 0.7f, 0.92f};
}

enum class Shown { Play, Paused, Guide };

// Level 30 drawn by `renderer` for 1200 frames after 600 of warming up, with a nuclear bomb
// launched every 5 s (its blast is the largest picture the game draws). Paused: 600 frames of
// play, then the pause panel for 600. Guide: level 1 behind the first-run guide.
int renderLevel(int width, int height, const std::string& renderer, Shown shown) {
  if (renderer != "software" && renderer != "window" && renderer != "opengles2") {
    std::fprintf(stderr, "game_bench: unknown renderer %s\n", renderer.c_str());
    return 1;
  }
  if (renderer == "opengles2") SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  engine::SdlPlatformOptions o;
  o.offscreen = renderer == "software";
  o.width = width;
  o.height = height;
  o.rasteriseAside = true;  // as in the game's window: the figures are the frame's thread
  o.vsync = false;
  auto sdl = engine::SdlPlatform::create(o, std::cerr);
  if (!sdl) return 2;
  const bool paused = shown == Shown::Paused;
  const char* mode = paused ? "paused " : shown == Shown::Guide ? "guide " : "render ";
  const std::string name = std::string(mode) + std::to_string(width) + "x" +
                           std::to_string(height) + " " + renderer + " (" + sdl->rendererName() +
                           ")";
  TimedPlatform timed(*sdl);
  if (shown == Shown::Guide) {
    Game g(timed, 1, true);
    g.play(120);
    timed.renders.clear();
    timed.wallRenders.clear();
    g.play(600);
    report(name.c_str(), timed.renders, g.runtime.scene().objectCount());
    report((name + " wall").c_str(), timed.wallRenders, g.runtime.scene().objectCount());
    return 0;
  }
  Game g(timed, 30);
  game::CanvaScr* controller = g.runtime.scene().findByPath("Hud")->getComponent<game::CanvaScr>();
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      if (g.runtime.clock().frame() % 300 == 150) {
        controller->NuclearBombAmount = 1;
        controller->FireNuclearBomb();
      }
      g.play(1);
    }
  };
  play(600);
  if (paused) {
    blurBehindPause(g.runtime.scene());
    controller->OnPauseAndPlay(true);
    // The first paused frames, paced as in the game's window: the blur is drawn whatever the
    // tree, while the panel's own pictures are still rasterising aside.
    timed.renders.clear();
    g.play(10, true);
    std::printf("%s first paused frames us:", name.c_str());
    for (double us : timed.renders) std::printf(" %.0f", us);
    std::printf("\n");
  }
  timed.renders.clear();
  timed.wallRenders.clear();
  const double others = micros(CLOCK_PROCESS_CPUTIME_ID) - threadMicros();
  if (paused)
    g.play(600);  // no bomb: the panel holds the bomb control
  else
    play(1200);
  report(name.c_str(), timed.renders, g.runtime.scene().objectCount());
  report((name + " wall").c_str(), timed.wallRenders, g.runtime.scene().objectCount());
  std::printf(
      "other threads (rasterising aside, a GPU driver's) cpu_ms=%.1f over the %zu frames; "
      "resident_mb=%.1f\n",
      (micros(CLOCK_PROCESS_CPUTIME_ID) - threadMicros() - others) / 1e3, timed.renders.size(),
      residentMegabytes());
  if (paused) {
    // Back to play: the first second after a long pause, the sea drawn whole again.
    controller->OnPauseAndPlay(false);
    timed.renders.clear();
    g.play(60);
    report((name + " resumed").c_str(), timed.renders, g.runtime.scene().objectCount());
  }
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "level";
  engine::HeadlessPlatform headless;
  if (mode == "level") {
    const int level = argc > 2 ? std::atoi(argv[2]) : 1;
    Game g(headless, level);
    g.play(120);  // the level start and the first spawns
    auto samples = g.play(3600);
    report(("level " + std::to_string(level)).c_str(), samples, g.runtime.scene().objectCount());
    return 0;
  }
  if (mode == "stress") {
    Game g(headless, 30);
    g.play(130);
    crowd(g);
    auto samples = g.play(300);
    report("stress", samples, g.runtime.scene().objectCount());
    return 0;
  }
  if ((mode == "render" || mode == "paused" || mode == "guide") && argc > 3) {
    std::vector<std::string> renderers;
    for (int i = 4; i < argc; ++i) renderers.emplace_back(argv[i]);
    if (renderers.empty()) renderers = {"software"};
    if (renderers == std::vector<std::string>{"all"})
      renderers = {"software", "window", "opengles2"};
    for (const std::string& renderer : renderers) {
      const Shown shown = mode == "paused"  ? Shown::Paused
                          : mode == "guide" ? Shown::Guide
                                            : Shown::Play;
      const int status = renderLevel(std::atoi(argv[2]), std::atoi(argv[3]), renderer, shown);
      if (status != 0) return status;
    }
    return 0;
  }
  std::fprintf(stderr,
               "usage: game_bench level N | stress | render|paused|guide W H "
               "[software|window|opengles2|all]...\n");
  return 1;
}
