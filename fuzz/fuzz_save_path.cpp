// The save path as any kind of file: the input picks what sits at the path (a file, a folder, a
// pipe, a link to a device, a dangling link, a loop of links, a file in a folder that cannot be
// written) and the bytes of the file. The store never crashes, never blocks, and never moves or
// replaces anything but a regular file of its own; a save it could write reads back unchanged.
#include <sys/stat.h>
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
  if (size < 1) return 0;
  static const fs::path folder =
      fs::temp_directory_path() / ("ironwake-fuzz-save-path-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  const fs::path file = folder / "prefs.json";
  const auto writeBytes = [&](const fs::path& to) {
    std::ofstream(to, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  };
  switch (data[0] % 8) {
    case 0:
      writeBytes(file);
      break;
    case 1:
      fs::create_directory(file);
      writeBytes(file / "inside");
      break;
    case 2:
      ::mkfifo(file.c_str(), 0600);
      break;
    case 3:
      fs::create_symlink("/dev/null", file);
      break;
    case 4:
      fs::create_symlink("real/gone.json", file);
      break;
    case 5:
      fs::create_symlink("prefs.json", file);
      break;
    case 6:
      writeBytes(folder / "real" / "prefs.json");
      fs::create_symlink("real/prefs.json", file);
      break;
    default:
      writeBytes(file);
      fs::create_symlink("/dev/full", file.string() + ".lock");
      break;
  }
  std::error_code error;
  const fs::file_type before = fs::symlink_status(file, error).type();
  const fs::file_type leadsTo = fs::status(file, error).type();
  const bool regular = leadsTo == fs::file_type::regular || leadsTo == fs::file_type::not_found;
  {
    std::ostringstream diagnostics;
    engine::Preferences prefs = engine::Preferences::open(file, diagnostics);
    const int level = prefs.getInt("_Level");
    prefs.setInt("_Level", level == INT_MAX ? 0 : level + 1);
    // Nothing that is not a save of ours is moved or replaced.
    if (fs::symlink_status(file, error).type() != before && before != fs::file_type::not_found &&
        before != fs::file_type::regular)
      __builtin_trap();
    if (!regular && prefs.canSave()) __builtin_trap();
    // Not even a lock is made beside what is no save.
    if (!regular && fs::exists(fs::symlink_status(file.string() + ".lock"))) __builtin_trap();
    if (prefs.canSave()) {
      const int saved = prefs.getInt("_Level");
      prefs = engine::Preferences();
      std::ostringstream again;
      if (engine::Preferences::open(file, again).getInt("_Level") != saved) __builtin_trap();
    }
  }
  return 0;
}
