#pragma once
// An ordered list of scene objects: a node's children, or the scene's top-level objects.
//
//   1. add puts an object at the end; the object keeps its place in the list.
//   2. remove takes it out in constant time: its place becomes a gap.
//   3. objects() closes every gap in one pass, keeping the order of the rest, then lists them;
//      size() counts without closing them.
//   4. moveToFront puts a listed object before all the others, keeping their order: O(n), for
//      rare moves (a focus ring put beneath a button's own children).
//
// So a frame that removes k of a list's n objects costs O(n + k), not O(n · k): a war end
// clearing the sea, or a crowd parented to one node leaving together. An object added again
// after its remove goes to the end, as if the gap had been closed at once. An object is in one
// list at most (its parent's, or the scene's top level), so one place field serves them all.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

class NodeList {
 public:
  static constexpr std::uint32_t kNotListed = UINT32_MAX;

  void add(GameObject& object);
  /// No effect on an object that is not listed.
  void remove(GameObject& object);
  /// No effect on an object that is not listed.
  void moveToFront(GameObject& object);
  const std::vector<GameObject*>& objects() const {
    if (gaps_ > 0) closeGaps();
    return objects_;
  }
  std::size_t size() const { return objects_.size() - gaps_; }
  void clear();

 private:
  void closeGaps() const;

  // Gaps (nullptr) are closed on the next read, so reads are const to their callers. Read in
  // line: every walk down the hierarchy reads through here.
  mutable std::vector<GameObject*> objects_;
  mutable std::size_t gaps_ = 0;
};

}  // namespace engine
