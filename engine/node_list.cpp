/*
 * Keeps objects in order while each stores its own index, so a removal needs no search and leaves
 * a null slot. gaps_ counts those nulls until closeGaps packs the vector and renumbers what is
 * left.
 */
#include "engine/node_list.h"

#include <algorithm>

#include "engine/check.h"
#include "engine/object.h"

namespace engine {

void NodeList::add(GameObject& object) {
  IRONWAKE_CHECK_MSG(object.listPlace_ == kNotListed, "an object is in one list at most");
  object.listPlace_ = static_cast<std::uint32_t>(objects_.size());
  objects_.push_back(&object);
}

void NodeList::remove(GameObject& object) {
  if (object.listPlace_ == kNotListed) return;
  IRONWAKE_CHECK_MSG(objects_[object.listPlace_] == &object, "removed from the list it is in");
  objects_[object.listPlace_] = nullptr;
  object.listPlace_ = kNotListed;
  ++gaps_;
}

void NodeList::moveToFront(GameObject& object) {
  if (object.listPlace_ == kNotListed) return;
  // Gaps go first: the loop below dereferences each slot up to the object's, and closing them may
  // change the listPlace_ read next.
  if (gaps_ > 0) closeGaps();
  const auto place = static_cast<std::ptrdiff_t>(object.listPlace_);
  // Moving C in A B C: place is 2, the rotation gives C A B, and slots 0 to 2 are renumbered.
  std::rotate(objects_.begin(), objects_.begin() + place, objects_.begin() + place + 1);
  for (std::size_t i = 0; i <= static_cast<std::size_t>(place); ++i)
    objects_[i]->listPlace_ = static_cast<std::uint32_t>(i);
}

void NodeList::closeGaps() const {
  std::size_t kept = 0;
  for (GameObject* object : objects_) {
    if (!object) continue;
    object->listPlace_ = static_cast<std::uint32_t>(kept);
    objects_[kept++] = object;
  }
  objects_.resize(kept);
  gaps_ = 0;
}

void NodeList::clear() {
  for (GameObject* object : objects_)
    if (object) object->listPlace_ = kNotListed;
  objects_.clear();
  gaps_ = 0;
}

}  // namespace engine
