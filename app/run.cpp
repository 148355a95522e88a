#include "app/run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/frame_pacer.h"
#include "app/scenario.h"
#include "app/stop_signals.h"
#include "engine/dump.h"
#include "engine/frame_stats.h"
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

std::optional<Scenario> readScenario(const Options& options, const GameHooks& hooks, std::ostream& err) {
  std::ifstream in(*options.script, std::ios::binary);
  if (!in) {
    err << "ironwake: cannot read the script " << *options.script << "\n";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  auto scenario = Scenario::parse(text.str(), hooks.scenarioAliases, error);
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

}  // namespace

int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err) {
  const auto startedAt = std::chrono::steady_clock::now();
  const StopSignals stop;
  std::optional<Scenario> scenario;
  if (options.script && !(scenario = readScenario(options, hooks, err))) return kBadData;

  const std::filesystem::path prefsFile =
      options.prefsFile ? std::filesystem::path(*options.prefsFile) : engine::defaultPreferencesFile();
  engine::Preferences prefs = engine::Preferences::open(prefsFile, err);
  if (scenario) {
    std::string error;
    if (!scenario->applyPreferences(prefs, error)) {
      err << "ironwake: " << *options.script << ": " << error << "\n";
      return kBadData;
    }
  }

  Backend backend;
  openBackend(options, backend, err);
  const bool windowed = backend.sdl && !options.headless;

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

  auto runtime = std::make_unique<engine::Runtime>(std::move(runtimeOptions), backend.platform(), prefs);
  if (auto error = runtime->loadScene(options.scene)) {
    err << "ironwake: " << error->describe() << "\n";
    return kBadData;
  }

  std::unique_ptr<ScenarioPlayer> player;
  if (scenario) {
    player = std::make_unique<ScenarioPlayer>(std::move(*scenario), out);
    runtime->addInputHandler([&player](engine::Runtime& rt) { player->step(rt); });
  }
  // Without a window and without anything to bound the run, show the autopilot for a minute.
  const bool demo = !windowed && !options.script && !options.frames && !options.seconds && !options.screenshot;
  if (options.autopilot || (demo && hooks.makeAutopilot)) {
    if (!hooks.makeAutopilot) {
      err << "ironwake: this build has no autopilot\n";
      return kUsage;
    }
    runtime->addInputHandler(hooks.makeAutopilot(options.seed));
  }

  // Headless runs step a fixed frame time; a window runs at the real time each frame took,
  // paced to the display.
  const double frameSeconds = 1.0 / options.fps;
  std::optional<FramePacer> pacer;
  if (windowed) pacer.emplace(backend.sdl->vsync(), backend.sdl->refreshHz());
  engine::FrameStats stats;
  if (options.frameStats) runtime->setFrameStats(&stats);
  for (;;) {
    if (pacer) {
      double waited = 0;
      const double seconds = pacer->beginFrame(waited);
      if (options.frameStats) stats.add(engine::FramePhase::Wait, waited);
      runtime->frame(seconds);
    } else {
      runtime->frame(frameSeconds);
    }
    if (runtime->fatalError()) {
      err << "ironwake: " << *runtime->fatalError() << "\n";
      return kBadData;
    }
    if (player && player->failed()) {
      err << "ironwake: " << *options.script << ": " << player->error() << "\n";
      return kScenarioFailed;
    }
    const auto& clock = runtime->clock();
    if (options.screenshot && clock.timeExact() + engine::kTimeSlack >= options.screenshotAt) {
      if (!backend.sdl || !backend.sdl->saveScreenshot(*options.screenshot)) {
        err << "ironwake: could not write the screenshot " << *options.screenshot << "\n";
        return kBadData;
      }
      break;
    }
    if (stop.requested()) return 128 + stop.requested();
    if (runtime->quitRequested() || (backend.sdl && backend.sdl->shouldClose())) break;
    if (player && (player->finished() || player->quitRequested())) break;
    if (options.frames && clock.frame() >= *options.frames) break;
    if (options.seconds && clock.timeExact() + engine::kTimeSlack >= *options.seconds) break;
    if (demo && clock.timeExact() >= 60) break;
    if (!windowed && !demo && !options.script && !options.frames && !options.seconds && !options.autopilot &&
        !options.screenshot)
      break;
  }
  const auto quitAt = std::chrono::steady_clock::now();
  if (options.dump) out << engine::dumpScene(*runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  const auto firstPresent = backend.sdl ? backend.sdl->firstPresent() : std::nullopt;
  // A quit as the player sees it: the scene ends and the window goes; the sound device closes
  // last, since SDL lets it play out its buffers first (some 50 ms).
  runtime.reset();
  backend.sdl.reset();
  const auto windowClosed = std::chrono::steady_clock::now();
  backend.audio.reset();
  const auto soundClosed = std::chrono::steady_clock::now();
  if (!options.frameStats) return kOk;
  stats.report(out);
  auto ms = [](auto duration) { return std::chrono::duration<double, std::milli>(duration).count(); };
  if (firstPresent) out << "  first present: " << ms(*firstPresent - startedAt) << " ms after the start\n";
  if (windowed) {
    out << "  paced by " << (pacer->byVsync() ? "the display's vsync" : "the timer") << "\n";
    out << "  quit: window closed " << ms(windowClosed - quitAt) << " ms after the last frame, sound device "
        << ms(soundClosed - quitAt) << " ms\n";
  }
  return kOk;
}

}  // namespace app
