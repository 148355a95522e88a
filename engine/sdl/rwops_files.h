#pragma once
// Files through SDL_RWops: plain files on a desktop, and on Android also the assets packed in the
// APK (SDL_RWFromFile looks there for a relative path).
#include <filesystem>
#include <optional>
#include <string>

#include "engine/file_source.h"

namespace engine::sdl {

/// Reads whole files with SDL_RWFromFile. Needs no SDL subsystem.
class RwopsFiles final : public FileSource {
 public:
  std::optional<std::string> read(const std::filesystem::path& file) const override;
};

/// The folder of the running executable (SDL_GetBasePath), or nothing where SDL cannot tell.
std::optional<std::filesystem::path> executableFolder();

/// The system's folder for the game's saves (SDL_GetPrefPath, made if missing), or nothing on a
/// Linux desktop, where saves stay in the XDG data folder.
std::optional<std::filesystem::path> preferencesFolder();

}  // namespace engine::sdl
