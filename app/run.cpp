#include "app/run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/data_folders.h"
#include "app/frame_pacer.h"
#include "app/save_location.h"
#include "app/scenario.h"
#include "app/stop_signals.h"
#include "app/window_loop.h"
#include "engine/dump.h"
#include "engine/frame_stats.h"
#include "engine/language.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/rwops_files.h"
#include "engine/sdl/sdl_platform.h"

namespace app {
namespace {

std::optional<std::vector<std::string>> sceneList(const engine::Assets& assets, std::ostream& err) {
  auto text = assets.read("scenes/scenes.json");
  if (!text) {
    err << "scenes/scenes.json: not found in the asset folders\n";
    return std::nullopt;
  }
  const auto list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_array() || list.empty()) {
    err << "scenes/scenes.json: expected a list of scene files\n";
    return std::nullopt;
  }
  std::vector<std::string> scenes;
  for (const auto& entry : list) {
    if (!entry.is_string()) {
      err << "scenes/scenes.json: every entry must be a file name\n";
      return std::nullopt;
    }
    scenes.push_back(entry.get<std::string>());
  }
  return scenes;
}

std::optional<Scenario> readScenario(const Options& options, const GameHooks& hooks,
                                     std::ostream& err) {
  std::string error;
  auto scenario = Scenario::read(*options.script, hooks.scenarioAliases, error);
  if (!scenario) err << *options.script << ": " << error << "\n";
  return scenario;
}

// The platform under the runtime: a window, an offscreen surface (headless screenshots) or the
// null backend; with a window also the sound device.
// Ends in the order a player's quit wants: the window goes first, the sound device last (where
// the process ends after the run, it is left for the system to close: see MixerAudio).
struct Backend {
  engine::HeadlessPlatform headless;
  std::unique_ptr<engine::MixerAudio> audio;
  std::unique_ptr<engine::SdlPlatform> sdl;
  engine::Platform& platform() { return sdl ? static_cast<engine::Platform&>(*sdl) : headless; }
};

std::string headlessLanguage(const Options& options) {
  if (options.language) return *options.language;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value)
      return engine::languageFromLocale(value);
  return "English";
}

// Opens what the options ask for; a window that cannot open falls back to headless, said once.
void openBackend(const Options& options, const GameHooks& hooks, Backend& backend,
                 std::ostream& err) {
  backend.headless.screen = {options.width, options.height};
  backend.headless.language = headlessLanguage(options);
  if (options.headless && !options.screenshot) return;
  engine::SdlPlatformOptions sdlOptions;
  sdlOptions.offscreen = options.headless;
  sdlOptions.width = options.width;
  sdlOptions.height = options.height;
  sdlOptions.language = options.language.value_or("");
  backend.sdl = engine::SdlPlatform::create(sdlOptions, err);
  if (!backend.sdl) {
    err << "no display to open a window on; running headless\n";
    return;
  }
  if (!options.headless) {
    backend.audio = engine::MixerAudio::open(err);
    if (backend.audio && hooks.processEndsAfterRun) backend.audio->leaveToProcessEnd();
    backend.sdl->setAudio(backend.audio.get());
  }
}

// Everything one run holds. On the heap: in the browser the page's frames call it after run()
// has returned.
struct Session {
  Session(const Options& o, std::ostream& o1, std::ostream& e) : options(o), out(o1), err(e) {}
  const std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  const StopSignals stop;
  Options options;
  std::ostream& out;
  std::ostream& err;
  engine::Preferences prefs;
  Backend backend;
  bool windowed = false;
  bool demo = false;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<ScenarioPlayer> player;
  engine::FrameStats stats;         // filled with --frame-stats
  std::optional<FramePacer> pacer;  // a desktop window's
  // Frame time of the frames the game stood still in (time scale 0): --seconds and --at count it
  // too, so a run that pauses still ends.
  double heldSeconds = 0;

  /// Runs one frame of `seconds`, after `waitedSeconds` of pacing; the exit code once the run is
  /// over.
  std::optional<int> frame(double seconds, double waitedSeconds = 0);
  /// With --frame-stats, at the run's normal end: ends the scene, the window and the sound as a
  /// quit does, timing that, and prints the figures.
  void reportFrameStats();
  /// Whether the run has reached what bounds it: the player or the script ending it, a frame or
  /// time limit, the demo's minute.
  bool boundReached() const;
};

constexpr double kDemoSeconds = 60;

// Everything up to the first frame; an exit code when the run cannot start.
std::optional<int> start(Session& session, const GameHooks& hooks) {
  const Options& options = session.options;
  std::ostream& err = session.err;
  std::optional<Scenario> scenario;
  if (options.script && !(scenario = readScenario(options, hooks, err))) return kBadData;

  Backend& backend = session.backend;
  openBackend(options, hooks, backend, err);
  session.windowed = backend.sdl && !options.headless;

  // A run without a window keeps its progress in memory unless a store is named: a demo or a
  // test never overwrites the player's own save.
  const char* custom = std::getenv("IRONWAKE_PREFS");
  if (session.windowed || options.prefsFile || custom) {
    std::filesystem::path prefsFile;
    if (options.prefsFile)
      prefsFile = *options.prefsFile;
    else if (custom)
      prefsFile = engine::defaultPreferencesFile();
    else
      prefsFile = saveFile(engine::sdl::preferencesFolder(), engine::defaultPreferencesFile());
    session.prefs = engine::Preferences::open(prefsFile, err);
  }
  if (scenario) {
    std::string error;
    if (!scenario->applyPreferences(session.prefs, error)) {
      err << *options.script << ": " << error << "\n";
      return kBadData;
    }
  }

  engine::RuntimeOptions runtimeOptions;
  runtimeOptions.seed = options.seed;
  std::string dataError;
  auto data = findData(dataPlaces(engine::sdl::executableFolder(), std::getenv("IRONWAKE_ASSETS")),
                       backend.platform().files(), dataError);
  if (!data) {
    err << dataError << "\n";
    return kBadData;
  }
  runtimeOptions.assetRoots = std::move(*data);
  const engine::Assets assets(runtimeOptions.assetRoots, backend.platform().files());
  auto scenes = sceneList(assets, err);
  if (!scenes) return kBadData;
  if (hooks.checkAssets) {
    if (auto error = hooks.checkAssets(assets)) {
      err << *error << "\n";
      return kBadData;
    }
  }
  runtimeOptions.scenes = std::move(*scenes);

  session.runtime = std::make_unique<engine::Runtime>(std::move(runtimeOptions), backend.platform(),
                                                      session.prefs);
  engine::Runtime& runtime = *session.runtime;
  if (auto error = runtime.loadScene(options.scene)) {
    err << error->describe() << "\n";
    return kBadData;
  }

  if (scenario) {
    session.player = std::make_unique<ScenarioPlayer>(std::move(*scenario), session.out);
    runtime.addInputHandler(
        [player = session.player.get()](engine::Runtime& rt) { player->step(rt); });
  }
  // Without a window and without anything to bound the run, show the autopilot for a minute.
  session.demo = !session.windowed && !options.script && !options.frames && !options.seconds &&
                 !options.screenshot;
  if (options.autopilot || (session.demo && hooks.makeAutopilot)) {
    if (!hooks.makeAutopilot) {
      err << "this build has no autopilot\n";
      return kUsage;
    }
    runtime.addInputHandler(hooks.makeAutopilot(options.seed));
    // The commentary is for someone watching; a script prints what it is asked for only.
    if (!session.windowed && !options.script && hooks.makeDemoLog)
      runtime.addInputHandler(hooks.makeDemoLog(session.out));
  }
  if (hooks.everyFrame) runtime.addInputHandler(hooks.everyFrame);
  if (options.frameStats) runtime.setFrameStats(&session.stats);
  return std::nullopt;
}

std::optional<int> Session::frame(double seconds, double waitedSeconds) {
  if (options.frameStats) stats.add(engine::FramePhase::Wait, waitedSeconds);
  runtime->frame(seconds);
  if (runtime->clock().deltaTime() == 0) heldSeconds += runtime->clock().unscaledDeltaTime();
  if (runtime->fatalError()) {
    err << *runtime->fatalError() << "\n";
    return kBadData;
  }
  if (player && player->failed()) {
    err << *options.script << ": " << player->error() << "\n";
    return kScenarioFailed;
  }
  const auto& clock = runtime->clock();
  bool over = false;
  if (options.screenshot &&
      clock.timeExact() + heldSeconds + engine::kTimeSlack >= options.screenshotAt) {
    if (!backend.sdl || !backend.sdl->saveScreenshot(*options.screenshot)) {
      err << "could not write the screenshot " << *options.screenshot << "\n";
      return kBadData;
    }
    over = true;
  }
  if (!over && stop.requested()) {
    if (options.frameStats) reportFrameStats();  // a run stopped from outside is measured too
    return 128 + stop.requested();
  }
  if (!over && !boundReached()) return std::nullopt;
  if (options.dump)
    out << engine::dumpScene(*runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  if (options.frameStats) reportFrameStats();
  return kOk;
}

void Session::reportFrameStats() {
  using std::chrono::steady_clock;
  const auto quitAt = steady_clock::now();
  const auto firstPresent = backend.sdl ? backend.sdl->firstPresent() : std::nullopt;
  runtime->setFrameStats(nullptr);
  runtime.reset();
  backend.sdl.reset();
  const auto windowClosed = steady_clock::now();
  backend.audio.reset();
  const auto soundClosed = steady_clock::now();
  stats.report(out);
  auto ms = [](auto duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
  };
  if (firstPresent)
    out << "  first present: " << ms(*firstPresent - startedAt) << " ms after the start\n";
  if (!windowed) return;
  if (pacer)
    out << "  paced by " << (pacer->byVsync() ? "the display's vsync" : "the timer") << "\n";
  out << "  quit: window closed " << ms(windowClosed - quitAt)
      << " ms after the last frame, sound device " << ms(soundClosed - quitAt) << " ms\n";
}

bool Session::boundReached() const {
  const auto& clock = runtime->clock();
  return runtime->quitRequested() || (backend.sdl && backend.sdl->shouldClose()) ||
         (player && (player->finished() || player->quitRequested())) ||
         (options.frames && clock.frame() >= *options.frames) ||
         (options.seconds &&
          clock.timeExact() + heldSeconds + engine::kTimeSlack >= *options.seconds) ||
         (demo && clock.timeExact() >= kDemoSeconds);
}

}  // namespace

int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err) {
  auto session = std::make_shared<Session>(options, out, err);
  if (auto code = start(*session, hooks)) return *code;
  // Headless runs step a fixed frame time; a window runs at the real time each frame took, paced
  // to the display.
  if (session->windowed) {
    engine::SdlPlatform& window = *session->backend.sdl;
    session->pacer.emplace(
        window.vsync(), window.refreshHz(),
        [&window](FramePacer::Clock::time_point until) { window.waitUntil(until); });
    return runWindowLoop(
        [session](double seconds, double waited) { return session->frame(seconds, waited); },
        *session->pacer);
  }
  const double frameSeconds = 1.0 / options.fps;
  for (;;)
    if (auto code = session->frame(frameSeconds)) return *code;
}

}  // namespace app
