// Any bytes as a save file: the store opens (setting a damaged file aside) and never crashes.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder =
      fs::temp_directory_path() / ("ironwake-fuzz-prefs-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "prefs.json";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::ostringstream diagnostics;
  engine::Preferences prefs = engine::Preferences::open(file, diagnostics);
  // Whatever was read must survive a write and a second read unchanged.
  const int level = prefs.getInt("_Level");
  prefs.setInt("_Level", level == INT_MAX ? 0 : level + 1);
  const int saved = prefs.getInt("_Level");
  prefs = engine::Preferences();  // a store holds its file until it goes
  engine::Preferences again = engine::Preferences::open(file, diagnostics);
  if (again.getInt("_Level") != saved) __builtin_trap();
  return 0;
}
