#include "app/run.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/scenario.h"
#include "engine/dump.h"
#include "engine/platform.h"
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

}  // namespace

int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err) {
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

  engine::HeadlessPlatform platform;
  platform.screen = {options.width, options.height};
  if (options.language) platform.language = *options.language;

  engine::RuntimeOptions runtimeOptions;
  runtimeOptions.seed = options.seed;
  runtimeOptions.assetRoots = assetRoots();
  const engine::Assets assets(runtimeOptions.assetRoots);
  auto scenes = sceneList(assets, err);
  if (!scenes) return kBadData;
  runtimeOptions.scenes = std::move(*scenes);

  engine::Runtime runtime(std::move(runtimeOptions), platform, prefs);
  if (auto error = runtime.loadScene(options.scene)) {
    err << "ironwake: " << error->describe() << "\n";
    return kBadData;
  }

  std::unique_ptr<ScenarioPlayer> player;
  if (scenario) {
    player = std::make_unique<ScenarioPlayer>(std::move(*scenario), out);
    runtime.addInputHandler([&player](engine::Runtime& rt) { player->step(rt); });
  }
  if (options.autopilot) {
    if (!hooks.makeAutopilot) {
      err << "ironwake: this build has no autopilot\n";
      return kUsage;
    }
    runtime.addInputHandler(hooks.makeAutopilot(options.seed));
  }

  const double frameSeconds = 1.0 / options.fps;
  for (;;) {
    runtime.frame(frameSeconds);
    if (runtime.fatalError()) {
      err << "ironwake: " << *runtime.fatalError() << "\n";
      return kBadData;
    }
    if (player && player->failed()) {
      err << "ironwake: " << *options.script << ": " << player->error() << "\n";
      return kScenarioFailed;
    }
    const auto& clock = runtime.clock();
    if (runtime.quitRequested() || (player && (player->finished() || player->quitRequested()))) break;
    if (options.frames && clock.frame() >= *options.frames) break;
    if (options.seconds && clock.timeExact() + engine::kTimeSlack >= *options.seconds) break;
    if (!options.script && !options.frames && !options.seconds && !options.autopilot) break;
  }
  if (options.dump) out << engine::dumpScene(runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return kOk;
}

}  // namespace app
