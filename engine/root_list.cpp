#include "engine/root_list.h"

namespace engine {

void RootList::add(GameObject& object, std::uint32_t key) {
  if (key >= positions_.size()) positions_.resize(key + 1, kAbsent);
  // A gap this key left earlier in the list no longer matches its place, so it is closed too.
  positions_[key] = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(&object);
  keys_.push_back(key);
}

void RootList::remove(std::uint32_t key) {
  if (key >= positions_.size() || positions_[key] == kAbsent) return;
  positions_[key] = kAbsent;
  hasGaps_ = true;
}

const std::vector<GameObject*>& RootList::objects() const {
  if (hasGaps_) closeGaps();
  return objects_;
}

void RootList::closeGaps() const {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    std::uint32_t& position = positions_[keys_[i]];
    if (position != i) continue;
    position = static_cast<std::uint32_t>(kept);
    objects_[kept] = objects_[i];
    keys_[kept] = keys_[i];
    ++kept;
  }
  objects_.resize(kept);
  keys_.resize(kept);
  hasGaps_ = false;
}

void RootList::clear() {
  for (const std::uint32_t key : keys_) positions_[key] = kAbsent;
  objects_.clear();
  keys_.clear();
  hasGaps_ = false;
}

}  // namespace engine
