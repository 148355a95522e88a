#pragma once
// Asset files: scenes, templates, pictures, sounds, animations, looked up in a list of folders.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Finds and reads asset files by their path relative to an asset folder ("scenes/game.json").
/// The first folder that has the file wins. Main thread only.
class Assets {
 public:
  explicit Assets(std::vector<std::filesystem::path> roots) : roots_(std::move(roots)) {}
  /// The file's full path, or nothing when no folder has it.
  std::optional<std::filesystem::path> locate(std::string_view relative) const;
  /// The whole file, or nothing when it is missing or unreadable.
  std::optional<std::string> read(std::string_view relative) const;
  const std::vector<std::filesystem::path>& roots() const { return roots_; }

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace engine
