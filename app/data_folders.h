#pragma once
// Where the game finds its data (scenes, templates, art, animations, sounds, fonts).
//
//   1. Beside the executable: an installed game keeps it in ../share/ironwake from bin/ (on
//      Android, the assets packed in the APK come first).
//   2. The folders named in IRONWAKE_ASSETS, separated by ':'.
//   3. The source tree and the build's generated folder, for a developer's build.
// The first place that holds scenes/scenes.json is used, whole: places are never mixed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class FileSource;
}

namespace app {

/// One place the data may be: the folders that together hold it, searched in order.
using DataPlace = std::vector<std::filesystem::path>;

/// The places to search, in the order above. `executableFolder` is empty where the system cannot
/// tell it; `environment` is IRONWAKE_ASSETS's value, or nullptr when it is not set.
std::vector<DataPlace> dataPlaces(const std::optional<std::filesystem::path>& executableFolder,
                                  const char* environment);

/// The first place whose folders hold scenes/scenes.json. When none does, returns nothing and
/// sets `error` to a message that lists every folder searched.
std::optional<DataPlace> findData(const std::vector<DataPlace>& places,
                                  const engine::FileSource& files, std::string& error);

}  // namespace app
