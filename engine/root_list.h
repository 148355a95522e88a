#pragma once
// The scene's top-level objects, in the order they joined the top level.
//
//   1. add puts an object at the end, under its key (its slot in the scene).
//   2. remove takes the object of a key out in constant time: its place becomes a gap.
//   3. objects() closes every gap in one pass, keeping the order of the rest, then lists them.
//
// So a frame that removes k of n top-level objects costs O(n + k), not O(n · k). A key added
// again after its remove goes to the end, as if the gap had been closed at once.
#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

class RootList {
 public:
  void add(GameObject& object, std::uint32_t key);
  /// No effect when the key is not listed.
  void remove(std::uint32_t key);
  const std::vector<GameObject*>& objects() const;
  void clear();

 private:
  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  void closeGaps() const;

  // Gaps are closed on the next read, so reads are const to their callers. A gap's object may
  // already be freed: closing reads only the keys.
  mutable std::vector<GameObject*> objects_;
  mutable std::vector<std::uint32_t> keys_;       // the key of objects_[i]
  mutable std::vector<std::uint32_t> positions_;  // by key: its place in objects_, or kAbsent
  mutable bool hasGaps_ = false;
};

}  // namespace engine
