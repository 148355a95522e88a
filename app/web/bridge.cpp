// The page's look at the game, answered at the next frame:
// 1. Module.ironwakeDumpWanted: Module.ironwakeDumped(text) gets {"scene": the dump --dump
//    prints, "screen": [width, height] in pixels, "renderer": SDL's renderer, "controls":
//    {"Hud/Fire": [x, y] in pixels, ...}} where controls are the centres of the on-screen buttons
//    laid out now, so that a test can touch them.
// 2. Module.ironwakeStatsWanted ('read' or 'restart', with ?frame-stats=1): Module.ironwakeStats
//    (text) gets the frame phases' figures so far, {"frames": n, "phases": {"render": [p50, p99,
//    max], ..., "frame": [...]}} in milliseconds, and "rasterisations", the pictures rasterised
//    since the start; 'restart' also begins the figures anew.
// 3. Module.ironwakeBacks: the phone's back gestures (or buttons) the page took since the last
//    frame, each handed to the game as the back key of an Android phone (the game's Escape).
#include "app/web/bridge.h"

#include <SDL.h>
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/dump.h"
#include "engine/frame_stats.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"

namespace app::web {
namespace {

std::string pathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::GameObject* up = object.parent(); up; up = up->parent())
    path = up->name() + "/" + path;
  return path;
}

nlohmann::json controls(engine::Runtime& runtime, engine::ScreenSize screen) {
  nlohmann::json out = nlohmann::json::object();
  const engine::UiLayout layout(runtime.scene(), screen);  // named: the loop reads into it
  for (const engine::UiNode& node : layout.nodes()) {
    if (!node.object->getComponent<engine::Button>()) continue;
    const engine::Vec2 centre = node.toPixels.apply((node.min + node.max) * 0.5f);
    out[pathOf(*node.object)] = {centre.x, centre.y};
  }
  return out;
}

std::string rendererName() {
  SDL_Window* window = SDL_GetWindowFromID(1);  // the game's only window
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return "none";
  return info.name;
}

nlohmann::json figures(const engine::FrameStats& stats) {
  const auto ms = [](double p50, double p99, double max) {
    return nlohmann::json::array({p50 * 1e3, p99 * 1e3, max * 1e3});
  };
  nlohmann::json phases = nlohmann::json::object();
  for (int p = 0; p < static_cast<int>(engine::FramePhase::Count); ++p) {
    const auto phase = static_cast<engine::FramePhase>(p);
    if (phase == engine::FramePhase::Wait) continue;  // the browser waits, outside the frame
    phases[engine::phaseName(phase)] =
        ms(stats.percentile(phase, 0.5), stats.percentile(phase, 0.99), stats.max(phase));
  }
  phases["frame"] = ms(stats.framePercentile(0.5), stats.framePercentile(0.99), stats.frameMax());
  return {{"frames", stats.frames()}, {"phases", phases}};
}

// Pictures rasterised since the start: each one is main-thread work inside some frame here.
int rasterisations(engine::Runtime& runtime) {
  const auto* sdl = dynamic_cast<const engine::SdlPlatform*>(&runtime.platform());
  return sdl ? sdl->frameRenderer().pictures().rasterisations() : 0;
}

void answerStatsRequest(engine::Runtime& runtime) {
  // 0: none; 1: read; 2: read, then restart.
  const int wanted = EM_ASM_INT({
    const wanted = Module['ironwakeStatsWanted'];
    Module['ironwakeStatsWanted'] = null;
    return wanted == 'read' ? 1 : wanted == 'restart' ? 2 : 0;
  });
  if (!wanted) return;
  engine::FrameStats* stats = runtime.frameStats();
  nlohmann::json answer = nullptr;
  if (stats) {
    answer = figures(*stats);
    answer["rasterisations"] = rasterisations(runtime);
  }
  const std::string text = answer.dump();
  if (stats && wanted == 2) *stats = engine::FrameStats();
  EM_ASM({ Module['ironwakeStats'](UTF8ToString($0)); }, text.c_str());
}

// Queued for the platform's next look at its events, so that they take the road every key takes.
void pressBack(int times) {
  for (int i = 0; i < times; ++i)
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
      event.key.keysym.sym = SDLK_AC_BACK;
      event.key.windowID = 1;  // the game's only window
      SDL_PushEvent(&event);
    }
}

}  // namespace

void answerRequests(engine::Runtime& runtime) {
  pressBack(EM_ASM_INT({
    const backs = Module['ironwakeBacks'] || 0;
    Module['ironwakeBacks'] = 0;
    return backs;
  }));
  answerStatsRequest(runtime);
  if (!EM_ASM_INT({ return Module['ironwakeDumpWanted'] ? 1 : 0; })) return;
  const engine::ScreenSize screen = runtime.platform().screenSize();
  const nlohmann::json answer = {{"scene", engine::dumpScene(runtime)},
                                 {"screen", {screen.width, screen.height}},
                                 {"renderer", rendererName()},
                                 {"controls", controls(runtime, screen)}};
  const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EM_ASM(
      {
        Module['ironwakeDumpWanted'] = false;
        Module['ironwakeDumped'](UTF8ToString($0));
      },
      text.c_str());
}

}  // namespace app::web
