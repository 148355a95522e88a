/*
 * Probes the disk to choose between two paths and, when only the old one holds a store, tries a
 * rename first and a copy second. File errors land in an error_code instead of exceptions.
 */
#include "app/save_location.h"

#include "engine/log.h"

namespace app {

std::filesystem::path saveFile(const std::optional<std::filesystem::path>& platformFolder,
                               const std::filesystem::path& oldFile) {
  if (!platformFolder) return oldFile;
  const std::filesystem::path file = *platformFolder / "prefs.json";
  std::error_code ec;
  // A file already at the new place wins, so old progress never overwrites newer.
  if (std::filesystem::exists(file, ec) || !std::filesystem::is_regular_file(oldFile, ec))
    return file;
  std::filesystem::create_directories(*platformFolder, ec);
  std::filesystem::rename(oldFile, file, ec);
  if (ec) {
    // Another file system: copy, and remove the old one only once the copy is whole.
    ec.clear();
    if (std::filesystem::copy_file(oldFile, file, ec) && !ec) {
      std::filesystem::remove(oldFile, ec);
    } else {
      // A half-written copy left here would pass the exists test above on the next start.
      std::filesystem::remove(file, ec);
      engine::log(engine::LogLevel::warning, "the saved progress in " + oldFile.string() +
                                                 " could not be moved to " + file.string() +
                                                 "; it is kept where it is");
      return oldFile;
    }
  }
  return file;
}

}  // namespace app
