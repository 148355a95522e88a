#pragma once
// Running the game: one window or headless, bounded by frames, seconds, a script or the player.
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

namespace engine {
class Assets;
class Runtime;
}  // namespace engine

namespace app {

/// What the game adds to the generic runner.
struct GameHooks {
  /// Builds the autopilot's per-frame input handler for a run seed.
  std::function<std::function<void(engine::Runtime&)>(std::uint64_t seed)> makeAutopilot;
  /// Scenario words that stand for lines of their own ("fire" → a call of the fire operation).
  std::map<std::string, std::vector<std::string>> scenarioAliases;
  /// Builds the commentary of a run without a window and without a script that the autopilot
  /// plays: one line per event, written to the stream given.
  std::function<std::function<void(engine::Runtime&)>(std::ostream&)> makeDemoLog;
  /// Reads the game's data that no scene names (its string table) before the first scene: the
  /// error naming the file and the field, or nothing when the data is sound.
  std::function<std::optional<std::string>(const engine::Assets&)> checkAssets;
  /// Called each frame among the input handlers, after the others (the browser page's look at
  /// the scene); may be empty.
  std::function<void(engine::Runtime&)> everyFrame;
  /// run() is the last thing the process does (a desktop's main): what the system frees at the
  /// process's end anyway is left to it where closing it would hold the quit up (the sound
  /// device). Unset where the process outlives the run (Android, a browser page, tests).
  bool processEndsAfterRun = false;
};

/// Exit codes of the executable.
enum ExitCode : int { kOk = 0, kUsage = 1, kBadData = 2, kScenarioFailed = 3 };

/// Runs the game as `options` say; messages go to `out` (dumps, prints) and `err` (problems).
int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err);

}  // namespace app
