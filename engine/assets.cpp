#include "engine/assets.h"

#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::filesystem::path> Assets::locate(std::string_view relative) const {
  // Asset paths come from data files: never let one climb out of the asset folders.
  const std::filesystem::path rel(relative);
  if (rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  for (const auto& root : roots_) {
    std::error_code ec;
    auto full = root / rel;
    if (std::filesystem::is_regular_file(full, ec)) return full;
  }
  return std::nullopt;
}

std::optional<std::string> Assets::read(std::string_view relative) const {
  auto path = locate(relative);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

}  // namespace engine
