/*
 * Stores each object's index in the object itself, so removal can blank its entry without a
 * search, and leaves compaction to the next read.
 */
#include "engine/root_list.h"

#include "engine/object.h"

namespace engine {

void RootList::add(GameObject& object) {
  object.rootPlace_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(&object);
}

void RootList::remove(GameObject& object) {
  if (object.rootPlace_ == kNotListed) return;
  objects_[object.rootPlace_] = nullptr;
  object.rootPlace_ = kNotListed;
  hasGaps_ = true;
}

const std::vector<GameObject*>& RootList::objects() const {
  if (hasGaps_) closeGaps();
  return objects_;
}

void RootList::closeGaps() const {
  std::size_t kept = 0;
  for (GameObject* object : objects_) {
    if (!object) continue;
    object->rootPlace_ = static_cast<std::uint32_t>(kept);
    // kept never passes the read position, so no unread entry is overwritten: [A, null, C] becomes
    // [A, C], and C's place drops from 2 to 1.
    objects_[kept++] = object;
  }
  objects_.resize(kept);
  hasGaps_ = false;
}

void RootList::clear() {
  for (GameObject* object : objects_)
    if (object) object->rootPlace_ = kNotListed;
  objects_.clear();
  hasGaps_ = false;
}

}  // namespace engine
