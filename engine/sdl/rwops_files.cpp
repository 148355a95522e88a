#include "engine/sdl/rwops_files.h"

#include <SDL.h>

namespace engine::sdl {

std::optional<std::string> RwopsFiles::read(const std::filesystem::path& file) const {
  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  if (!rw) return std::nullopt;
  // A stream of unknown size reports -1 and is read to its end. A folder opens on Linux, tells a
  // size and reads nothing: a short read is a failure.
  const Sint64 size = SDL_RWsize(rw);
  constexpr Sint64 kLargestAsset = Sint64{256} << 20;
  std::string bytes;
  if (size > 0 && size <= kLargestAsset) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[16384];
  while (const std::size_t got = SDL_RWread(rw, chunk, 1, sizeof chunk)) bytes.append(chunk, got);
  SDL_RWclose(rw);
  if (size >= 0 && bytes.size() != static_cast<std::size_t>(size)) return std::nullopt;
  return bytes;
}

std::optional<std::filesystem::path> executableFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return std::nullopt;
  std::filesystem::path folder(base);
  SDL_free(base);
  return folder;
}

std::optional<std::filesystem::path> preferencesFolder() {
#if defined(__linux__) && !defined(__ANDROID__)
  return std::nullopt;
#else
  char* folder = SDL_GetPrefPath("ironwake", "ironwake");
  if (!folder) return std::nullopt;
  std::filesystem::path path(folder);
  SDL_free(folder);
  return path;
#endif
}

}  // namespace engine::sdl
