#pragma once
// The command line of the game executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What the player or a test asked for on the command line.
struct Options {
  bool headless = false;
  bool autopilot = false;
  bool dump = false;
  bool frameStats = false;              ///< print each frame phase's p50, p99 and max at exit
  double fps = 60;                      ///< fixed frame rate of headless runs
  std::optional<double> seconds;        ///< game-time bound of the run
  std::optional<std::uint64_t> frames;  ///< frame bound of the run
  std::uint64_t seed = 1;
  int scene = 0;
  std::optional<std::string> prefsFile;
  std::optional<std::string> script;
  std::optional<std::string> language;
  std::optional<std::string> screenshot;
  double screenshotAt = 0;  ///< game seconds
  int width = 1280;
  int height = 720;
  bool help = false;
  bool version = false;
  bool listComponents = false;  ///< print every component's fields, state and operations
};

/// Parses `args` (without the program name). On a bad option returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

/// The usage text printed by --help.
const char* usageText();

/// "ironwake VERSION", printed by --version.
const char* versionText();

}  // namespace app
