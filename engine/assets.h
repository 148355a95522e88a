#pragma once
// Asset files: scenes, templates, pictures, fonts, sounds, animations, looked up in a list of
// folders and read through the platform's file source.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_source.h"

namespace engine {

/// Finds and reads asset files by their path relative to an asset folder ("scenes/game.json").
/// The first folder that has the file wins. `files` must outlive the Assets. Main thread only.
class Assets {
 public:
  explicit Assets(std::vector<std::filesystem::path> roots, const FileSource& files = plainFiles())
      : roots_(std::move(roots)), files_(&files) {}
  /// The whole file, or nothing when no folder has it or it is unreadable.
  std::optional<std::string> read(std::string_view relative) const;
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

 private:
  std::vector<std::filesystem::path> roots_;
  const FileSource* files_;
};

}  // namespace engine
