#pragma once
// Where the progress is kept when the command line names no file.
//
//   1. IRONWAKE_PREFS, or on a Linux desktop the XDG data folder (engine::defaultPreferencesFile).
//   2. Elsewhere (phones, other desktops) prefs.json in the folder the system gives the game
//      (SDL_GetPrefPath). A store found at the old place and none at the new is moved there first,
//      so that progress made before carries over.
#include <filesystem>
#include <optional>

namespace app {

/// The save file. `platformFolder` is the system's folder for the game, or nothing where the
/// XDG path holds; `oldFile` is the XDG path. A store that cannot be moved is kept where it is
/// (said once on the log).
std::filesystem::path saveFile(const std::optional<std::filesystem::path>& platformFolder,
                               const std::filesystem::path& oldFile);

}  // namespace app
