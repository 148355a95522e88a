#include "app/run.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/scenario.h"
#include "app/stop_signals.h"
#include "engine/dump.h"
#include "engine/language.h"
#include "engine/platform.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"

namespace app {
namespace {

std::vector<std::filesystem::path> assetRoots() {
  // IRONWAKE_ASSETS (folders separated by ':') replaces the folders the build knows about.
  if (const char* env = std::getenv("IRONWAKE_ASSETS"); env && *env) {
    std::vector<std::filesystem::path> roots;
    std::stringstream list(env);
    for (std::string root; std::getline(list, root, ':');)
      if (!root.empty()) roots.emplace_back(root);
    return roots;
  }
  return {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
}

std::optional<std::vector<std::string>> sceneList(const engine::Assets& assets, std::ostream& err) {
  auto text = assets.read("scenes/scenes.json");
  if (!text) {
    err << "ironwake: scenes/scenes.json: not found in the asset folders\n";
    return std::nullopt;
  }
  const auto list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_array() || list.empty()) {
    err << "ironwake: scenes/scenes.json: expected a list of scene files\n";
    return std::nullopt;
  }
  std::vector<std::string> scenes;
  for (const auto& entry : list) {
    if (!entry.is_string()) {
      err << "ironwake: scenes/scenes.json: every entry must be a file name\n";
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
  if (!scenario) err << "ironwake: " << *options.script << ": " << error << "\n";
  return scenario;
}

// The platform under the runtime: a window, an offscreen surface (headless screenshots) or the
// null backend; with a window also the sound device.
struct Backend {
  engine::HeadlessPlatform headless;
  std::unique_ptr<engine::SdlPlatform> sdl;
  std::unique_ptr<engine::MixerAudio> audio;
  engine::Platform& platform() { return sdl ? static_cast<engine::Platform&>(*sdl) : headless; }
};

std::string headlessLanguage(const Options& options) {
  if (options.language) return *options.language;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return engine::languageFromLocale(value);
  return "English";
}

// Opens what the options ask for; a window that cannot open falls back to headless, said once.
void openBackend(const Options& options, Backend& backend, std::ostream& err) {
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
    err << "ironwake: no display to open a window on; running headless\n";
    return;
  }
  if (!options.headless) {
    backend.audio = engine::MixerAudio::open(err);
    backend.sdl->setAudio(backend.audio.get());
  }
}

// What one run holds. Set up once in this order (the runtime refers to the preferences and the
// platform), then never moved.
struct Session {
  std::optional<engine::Preferences> prefs;
  Backend backend;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<ScenarioPlayer> player;
  bool windowed = false;
  /// Without a window and without anything to bound the run: the autopilot shows the game.
  bool demo = false;
};

constexpr double kDemoSeconds = 60;

// Reads the script and the save, opens the platform, loads the first scene and adds the input
// handlers. Returns the exit code when the run cannot start.
std::optional<int> setUp(Session& s, const Options& options, const GameHooks& hooks,
                         std::ostream& out, std::ostream& err) {
  std::optional<Scenario> scenario;
  if (options.script && !(scenario = readScenario(options, hooks, err))) return kBadData;

  const std::filesystem::path prefsFile =
      options.prefsFile ? std::filesystem::path(*options.prefsFile) : engine::defaultPreferencesFile();
  s.prefs = engine::Preferences::open(prefsFile, err);
  if (scenario) {
    std::string error;
    if (!scenario->applyPreferences(*s.prefs, error)) {
      err << "ironwake: " << *options.script << ": " << error << "\n";
      return kBadData;
    }
  }

  openBackend(options, s.backend, err);
  s.windowed = s.backend.sdl && !options.headless;

  engine::RuntimeOptions runtimeOptions;
  runtimeOptions.seed = options.seed;
  runtimeOptions.assetRoots = assetRoots();
  const engine::Assets assets(runtimeOptions.assetRoots);
  auto scenes = sceneList(assets, err);
  if (!scenes) return kBadData;
  if (hooks.checkAssets) {
    if (auto error = hooks.checkAssets(assets)) {
      err << "ironwake: " << *error << "\n";
      return kBadData;
    }
  }
  runtimeOptions.scenes = std::move(*scenes);

  s.runtime =
      std::make_unique<engine::Runtime>(std::move(runtimeOptions), s.backend.platform(), *s.prefs);
  if (auto error = s.runtime->loadScene(options.scene)) {
    err << "ironwake: " << error->describe() << "\n";
    return kBadData;
  }

  if (scenario) {
    s.player = std::make_unique<ScenarioPlayer>(std::move(*scenario), out);
    s.runtime->addInputHandler(
        [player = s.player.get()](engine::Runtime& rt) { player->step(rt); });
  }
  s.demo =
      !s.windowed && !options.script && !options.frames && !options.seconds && !options.screenshot;
  if (options.autopilot || (s.demo && hooks.makeAutopilot)) {
    if (!hooks.makeAutopilot) {
      err << "ironwake: this build has no autopilot\n";
      return kUsage;
    }
    s.runtime->addInputHandler(hooks.makeAutopilot(options.seed));
  }
  return std::nullopt;
}

// After each frame: whether the run is over, and with which exit code. The screenshot is taken
// here, at the frame it was asked for.
std::optional<int> stopAfterFrame(Session& s, const Options& options, const StopSignals& stop,
                                  std::ostream& err) {
  engine::Runtime& runtime = *s.runtime;
  if (runtime.fatalError()) {
    err << "ironwake: " << *runtime.fatalError() << "\n";
    return kBadData;
  }
  if (s.player && s.player->failed()) {
    err << "ironwake: " << *options.script << ": " << s.player->error() << "\n";
    return kScenarioFailed;
  }
  const auto& clock = runtime.clock();
  if (options.screenshot && clock.timeExact() + engine::kTimeSlack >= options.screenshotAt) {
    if (!s.backend.sdl || !s.backend.sdl->saveScreenshot(*options.screenshot)) {
      err << "ironwake: could not write the screenshot " << *options.screenshot << "\n";
      return kBadData;
    }
    return kOk;
  }
  if (stop.requested()) return 128 + stop.requested();
  const bool ended =
      runtime.quitRequested() || (s.backend.sdl && s.backend.sdl->shouldClose()) ||
      (s.player && (s.player->finished() || s.player->quitRequested())) ||
      (options.frames && clock.frame() >= *options.frames) ||
      (options.seconds && clock.timeExact() + engine::kTimeSlack >= *options.seconds) ||
      (s.demo && clock.timeExact() >= kDemoSeconds);
  return ended ? std::optional<int>(kOk) : std::nullopt;
}

}  // namespace

int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err) {
  // Before anything starts a thread of its own (SDL, the picture cache): see StopSignals.
  const StopSignals stop;
  Session session;
  if (auto failed = setUp(session, options, hooks, out, err)) return *failed;
  engine::Runtime& runtime = *session.runtime;

  // Headless runs step a fixed frame time; a window runs at the real time each frame took,
  // paced to the display's usual 60 Hz.
  using Clock = std::chrono::steady_clock;
  const double frameSeconds = 1.0 / options.fps;
  const auto pace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  // The first frame goes at once: nothing has been drawn yet to pace against.
  auto last = Clock::now() - pace;
  std::optional<int> code;
  while (!code) {
    if (session.windowed) {
      std::this_thread::sleep_until(last + pace);
      const auto now = Clock::now();
      runtime.frame(std::chrono::duration<double>(now - last).count());
      last = now;
    } else {
      runtime.frame(frameSeconds);
    }
    code = stopAfterFrame(session, options, stop, err);
  }
  if (*code == kOk && options.dump)
    out << engine::dumpScene(runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
  return *code;
}

}  // namespace app
