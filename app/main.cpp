// ironwake: the game. See --help, and docs/scenario.md for scripted runs.
#include <iostream>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/demo_log.h"
#include "app/options.h"
#include "app/run.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/sdl/entry_point.h"
#include "game/Autopilot.h"
#include "game/StringTable.h"
#ifdef __EMSCRIPTEN__
#include "app/web/bridge.h"
#endif

namespace {

// What the game adds to the runner: its autopilot, script words for its controls that call the
// game controller's operations as the on-screen controls do, and the check of its string table.
app::GameHooks gameHooks() {
  app::GameHooks hooks;
  hooks.makeAutopilot = [](std::uint64_t seed) {
    return std::function<void(engine::Runtime&)>(game::Autopilot(seed));
  };
  hooks.makeDemoLog = app::makeDemoLog;
  hooks.scenarioAliases = {
      {"helm right",
       {"call type:CanvaScr OnArrDisLeft false", "call type:CanvaScr OnArrDisRight true"}},
      {"helm left",
       {"call type:CanvaScr OnArrDisRight false", "call type:CanvaScr OnArrDisLeft true"}},
      {"helm none",
       {"call type:CanvaScr OnArrDisRight false", "call type:CanvaScr OnArrDisLeft false"}},
      {"fire", {"call type:CanvaScr Fireing"}},
      {"fire hold", {"call type:CanvaScr OnFireHold true"}},
      {"fire release", {"call type:CanvaScr OnFireHold false"}},
      {"bomb", {"call type:CanvaScr FireNuclearBomb"}},
  };
  hooks.checkAssets = [](const engine::Assets& assets) { return game::StringTable::check(assets); };
#ifdef __EMSCRIPTEN__
  hooks.everyFrame = app::web::answerRequests;
#endif
#if !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
  hooks.processEndsAfterRun = true;
#endif
  return hooks;
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
  // Pictures, glyph atlases and sounds are buffers of every size, made and freed all game long.
  // Each of 256 KiB or more gets a mapping of its own, which goes back to the system when it is
  // freed; by default glibc raises that bound to the largest buffer freed so far, and its heap
  // then keeps the holes between them (megabytes after a nuclear blast).
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = app::parseOptions(args, error);
  if (!options) {
    engine::log(engine::LogLevel::error, error);
    return app::kUsage;
  }
  if (options->help) {
    std::cout << app::usageText();
    return app::kOk;
  }
  if (options->version) {
    std::cout << app::versionText();
    return app::kOk;
  }
  if (options->listComponents) {
    std::cout << engine::componentReference();
    return app::kOk;
  }
  // Problems go to the log sink line by line: stderr, or SDL_Log while a window is open. It
  // outlives main(): in the browser the page's frames go on after main() returns.
  static engine::LogLineStream problems;
  return app::run(*options, gameHooks(), std::cout, problems);
}
