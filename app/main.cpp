// ironwake: the game. See --help, and docs/scenario.md for scripted runs.
#include <iostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = app::parseOptions(args, error);
  if (!options) {
    std::cerr << "ironwake: " << error << "\n";
    return app::kUsage;
  }
  if (options->help) {
    std::cout << app::usageText();
    return app::kOk;
  }
  return app::run(*options, app::GameHooks{}, std::cout, std::cerr);
}
