#include "engine/assets.h"

namespace engine {

std::optional<std::string> Assets::read(std::string_view relative) const {
  // Asset paths come from data files: never let one climb out of the asset folders.
  const std::filesystem::path rel(relative);
  if (rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  for (const auto& root : roots_)
    if (auto bytes = files_->read(root / rel)) return bytes;
  return std::nullopt;
}

}  // namespace engine
