#pragma once
// Running the game: one window or headless, bounded by frames, seconds, a script or the player.
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/options.h"

namespace engine {
class Runtime;
}

namespace app {

/// What the game adds to the generic runner.
struct GameHooks {
  /// Builds the autopilot's per-frame input handler for a run seed.
  std::function<std::function<void(engine::Runtime&)>(std::uint64_t seed)> makeAutopilot;
  /// Scenario words that stand for lines of their own ("fire" → a call of the fire operation).
  std::map<std::string, std::vector<std::string>> scenarioAliases;
  /// Builds the commentary of a run without a window that the autopilot plays: one line per
  /// event, written to the stream given.
  std::function<std::function<void(engine::Runtime&)>(std::ostream&)> makeDemoLog;
};

/// Exit codes of the executable.
enum ExitCode : int { kOk = 0, kUsage = 1, kBadData = 2, kScenarioFailed = 3 };

/// Runs the game as `options` say; messages go to `out` (dumps, prints) and `err` (problems).
int run(const Options& options, const GameHooks& hooks, std::ostream& out, std::ostream& err);

}  // namespace app
