#pragma once
// The scene's top-level objects, in the order they joined the top level.
//
//   1. add puts an object at the end; the object keeps its place in the list.
//   2. remove takes it out in constant time: its place becomes a gap.
//   3. objects() closes every gap in one pass, keeping the order of the rest, then lists them.
//
// So a frame that removes k of n top-level objects costs O(n + k), not O(n · k). An object added
// again after its remove goes to the end, as if the gap had been closed at once.
#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

class RootList {
 public:
  static constexpr std::uint32_t kNotListed = UINT32_MAX;

  void add(GameObject& object);
  /// No effect on an object that is not listed.
  void remove(GameObject& object);
  const std::vector<GameObject*>& objects() const;
  void clear();

 private:
  void closeGaps() const;

  // Gaps (nullptr) are closed on the next read, so reads are const to their callers.
  mutable std::vector<GameObject*> objects_;
  mutable bool hasGaps_ = false;
};

}  // namespace engine
