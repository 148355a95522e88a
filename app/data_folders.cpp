/*
 * Lists the places that may hold the game's data in order of priority, then picks the first whose
 * scene list can be read. The order of the push_back calls is that priority, so moving one changes
 * which copy of the data wins.
 */
#include "app/data_folders.h"

#include <sstream>

#include "engine/assets.h"

namespace app {

std::vector<DataPlace> dataPlaces(const std::optional<std::filesystem::path>& executableFolder,
                                  const char* environment) {
  std::vector<DataPlace> places;
#ifdef __ANDROID__
  // The APK's assets: SDL_RWFromFile reads a relative path from them.
  places.push_back({""});
#endif
  if (executableFolder)
    places.push_back({(*executableFolder / IRONWAKE_DATA_FROM_BIN).lexically_normal()});
  if (environment && *environment) {
    DataPlace listed;
    std::stringstream list(environment);
    // Empty parts are dropped: "/a::/b" gives one place of two folders, /a then /b.
    for (std::string folder; std::getline(list, folder, ':');)
      if (!folder.empty()) listed.emplace_back(folder);
    // A value such as ":" names no folder and adds no place.
    if (!listed.empty()) places.push_back(std::move(listed));
  }
  places.push_back({IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS});
  return places;
}

std::optional<DataPlace> findData(const std::vector<DataPlace>& places,
                                  const engine::FileSource& files, std::string& error) {
  for (const DataPlace& place : places)
    if (engine::Assets(place, files).read("scenes/scenes.json")) return place;
  // One line: each line of a message is a log entry of its own.
  error = "the game's data (scenes/scenes.json) is in none of the folders searched (";
  // Empty until one folder is written, so no comma leads the list.
  const char* separator = "";
  for (const DataPlace& place : places)
    for (const auto& folder : place) {
      error += separator + folder.string();
      separator = ", ";
    }
  error += "); set IRONWAKE_ASSETS to the folder that holds it";
  return std::nullopt;
}

}  // namespace app
