// Any bytes as a scene file: the load succeeds or names what is wrong, and never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"

// Each input overwrites one scene file, which a fresh runtime loads and, if accepted, runs for
// three frames.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  // Built on the first call and kept for later inputs; the process id keeps parallel fuzzers off
  // each other's files.
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ironwake-fuzz-scene-" + std::to_string(getpid()));
    fs::create_directories(r / "scenes");
    fs::create_directories(r / "templates");
    std::ofstream(r / "templates/shell.json")
        << R"({"template": {"name": "Shell", "children": [{"name": "Fuse"}]}})";
    return r;
  }();
  // The temporary stream closes at the semicolon, so the bytes are on disk before loadScene reads
  // them.
  std::ofstream(root / "scenes/fuzz.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::RuntimeOptions options;
  options.assetRoots = {root, IRONWAKE_SOURCE_ASSETS};  // the game's own templates resolve too
  options.scenes = {"scenes/fuzz.json"};
  engine::Runtime runtime(options, platform, prefs);
  if (auto error = runtime.loadScene(0)) {
    // A rejected scene is a normal result; trapping makes the fuzzer report a rejection with no
    // description.
    if (error->describe().empty()) __builtin_trap();
    return 0;
  }
  for (int i = 0; i < 3; ++i) runtime.frame(1.0 / 60);
  return 0;
}
