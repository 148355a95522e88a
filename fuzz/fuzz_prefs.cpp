// Any bytes as a save file: the store opens (setting a damaged file aside) and never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path folder = fs::temp_directory_path() / ("ironwake-fuzz-prefs-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / "prefs.json";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::ostringstream diagnostics;
  engine::Preferences prefs = engine::Preferences::open(file, diagnostics);
  // Whatever was read must survive a write and a second read unchanged.
  prefs.setInt("_Level", prefs.getInt("_Level") + 1);
  engine::Preferences again = engine::Preferences::open(file, diagnostics);
  if (again.getInt("_Level") != prefs.getInt("_Level")) __builtin_trap();
  return 0;
}
