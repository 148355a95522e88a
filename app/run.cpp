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

#include "app/data_folders.h"
#include "app/save_location.h"
#include "app/scenario.h"
#include "app/stop_signals.h"
#include "engine/dump.h"
#include "engine/language.h"
#include "engine/platform.h"
#include "engine/sdl/audio_mixer.h"
#include "engine/sdl/rwops_files.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"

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

std::optional<Scenario> readScenario(const Options& options, const GameHooks& hooks, std::ostream& err) {
  std::ifstream in(*options.script, std::ios::binary);
  if (!in) {
    err << "cannot read the script " << *options.script << "\n";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  auto scenario = Scenario::parse(text.str(), hooks.scenarioAliases, error);
  if (!scenario) err << *options.script << ": " << error << "\n";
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
    err << "no display to open a window on; running headless\n";
    return;
  }
  if (!options.headless) {
    backend.audio = engine::MixerAudio::open(err);
    backend.sdl->setAudio(backend.audio.get());
  }
}

}  // namespace

int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err) {
  const StopSignals stop;
  std::optional<Scenario> scenario;
  if (options.script && !(scenario = readScenario(options, hooks, err))) return kBadData;

  std::filesystem::path prefsFile;
  if (options.prefsFile)
    prefsFile = *options.prefsFile;
  else if (const char* custom = std::getenv("IRONWAKE_PREFS"); custom && *custom)
    prefsFile = engine::defaultPreferencesFile();
  else
    prefsFile = saveFile(engine::sdl::preferencesFolder(), engine::defaultPreferencesFile());
  engine::Preferences prefs = engine::Preferences::open(prefsFile, err);
  if (scenario) {
    std::string error;
    if (!scenario->applyPreferences(prefs, error)) {
      err << *options.script << ": " << error << "\n";
      return kBadData;
    }
  }

  Backend backend;
  openBackend(options, backend, err);
  const bool windowed = backend.sdl && !options.headless;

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

  engine::Runtime runtime(std::move(runtimeOptions), backend.platform(), prefs);
  if (auto error = runtime.loadScene(options.scene)) {
    err << error->describe() << "\n";
    return kBadData;
  }

  std::unique_ptr<ScenarioPlayer> player;
  if (scenario) {
    player = std::make_unique<ScenarioPlayer>(std::move(*scenario), out);
    runtime.addInputHandler([&player](engine::Runtime& rt) { player->step(rt); });
  }
  // Without a window and without anything to bound the run, show the autopilot for a minute.
  const bool demo = !windowed && !options.script && !options.frames && !options.seconds && !options.screenshot;
  if (options.autopilot || (demo && hooks.makeAutopilot)) {
    if (!hooks.makeAutopilot) {
      err << "this build has no autopilot\n";
      return kUsage;
    }
    runtime.addInputHandler(hooks.makeAutopilot(options.seed));
  }

  // Headless runs step a fixed frame time; a window runs at the real time each frame took,
  // paced to the display's usual 60 Hz.
  using Clock = std::chrono::steady_clock;
  const double frameSeconds = 1.0 / options.fps;
  const auto pace = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  // The first frame goes at once: nothing has been drawn yet to pace against.
  auto last = Clock::now() - pace;
  for (;;) {
    if (windowed) {
      std::this_thread::sleep_until(last + pace);
      const auto now = Clock::now();
      runtime.frame(std::chrono::duration<double>(now - last).count());
      last = now;
    } else {
      runtime.frame(frameSeconds);
    }
    if (runtime.fatalError()) {
      err << *runtime.fatalError() << "\n";
      return kBadData;
    }
    if (player && player->failed()) {
      err << *options.script << ": " << player->error() << "\n";
      return kScenarioFailed;
    }
    const auto& clock = runtime.clock();
    if (options.screenshot && clock.timeExact() + engine::kTimeSlack >= options.screenshotAt) {
      if (!backend.sdl || !backend.sdl->saveScreenshot(*options.screenshot)) {
        err << "could not write the screenshot " << *options.screenshot << "\n";
        return kBadData;
      }
      break;
    }
    if (stop.requested()) return 128 + stop.requested();
    if (runtime.quitRequested() || (backend.sdl && backend.sdl->shouldClose())) break;
    if (player && (player->finished() || player->quitRequested())) break;
    if (options.frames && clock.frame() >= *options.frames) break;
    if (options.seconds && clock.timeExact() + engine::kTimeSlack >= *options.seconds) break;
    if (demo && clock.timeExact() >= 60) break;
    if (!windowed && !demo && !options.script && !options.frames && !options.seconds && !options.autopilot &&
        !options.screenshot)
      break;
  }
  if (options.dump) out << engine::dumpScene(runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return kOk;
}

}  // namespace app
