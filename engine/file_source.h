#pragma once
// Where asset bytes come from. The core reads plain files; a backend may read through its own
// file layer instead (SDL_RWops, which also reaches the assets packed in an Android APK).
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/// Reads whole files by path. Implementations hold no state that reads change, so one instance
/// serves every reader; main thread only.
class FileSource {
 public:
  virtual ~FileSource() = default;
  /// The whole file, or nothing when it is missing, a folder or unreadable.
  virtual std::optional<std::string> read(const std::filesystem::path& file) const = 0;
};

/// Plain files through the C++ library: the headless runner's and the tests' source.
class PlainFiles final : public FileSource {
 public:
  std::optional<std::string> read(const std::filesystem::path& file) const override;
};

/// The one plain-file source (it has no state), for readers that were given none.
const FileSource& plainFiles();

}  // namespace engine
