#pragma once
// Triggers on dynamic bodies (a submarine's sight, a pickup's circle), kept out of Box2D's broad
// phase, and their contacts, found before each step by a sweep of their own. How and why:
// dynamic_triggers.cpp.
#include <box2d/box2d.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/collision_matrix.h"
#include "engine/physics/contact_pair.h"
#include "engine/physics/numbered_slots.h"

namespace engine {

/// The triggers of dynamic bodies and the contacts they have with any other fixture. Owned by
/// the physics world, which keeps each such trigger's fixture on a body of its own outside
/// Box2D's broad phase, tells this of every one made and taken down, and offers the fixtures
/// they may meet at each find(); it knows nothing of the world's records.
///
/// A trigger is known by its member number, good from track() until untrack().
class DynamicTriggers {
 public:
  /// Layers meet as `matrix` says, read at each find(); it must outlive this.
  explicit DynamicTriggers(const CollisionMatrix& matrix) : matrix_(matrix) {}

  /// Takes in `fixture`, a trigger whose shape is in the frame of `carrier` (the dynamic body
  /// it rides on), which must outlive its membership. Returns its member number.
  int track(b2Fixture& fixture, const b2Body& carrier);
  /// Lets go of `member`; end() its contacts first.
  void untrack(int member);
  /// Drops every contact of `collider` (a member's or any other) and adds those that were
  /// touching to `touching`, in the order of their keys; no find() reports them.
  void end(const Collider2D& collider, std::vector<ContactPair>& touching);

  /// True with no members and no contacts left to drop: a find() would do nothing.
  bool idle() const { return live_ == 0 && touching_.empty(); }
  /// Bit n when the members' layers meet layer n: fixtures on no such layer need not be offered.
  std::uint32_t partnerLayers() const;
  /// Where `member` is: its carrier's transform.
  const b2Transform& transformOf(int member) const {
    return members_[member].carrier->GetTransform();
  }
  /// Adds every member whose shape's bounds overlap `box` to `out`, by member number.
  void overlapping(const b2AABB& box, std::vector<int>& out) const;
  b2Fixture& fixtureOf(int member) const { return *members_[member].fixture; }

  /// Tests every member against the fixtures in `partners` (of bodies in the world, placed
  /// where their bodies are) and against the other members, as Box2D tests its triggers at the
  /// start of a step. The contacts that began or ended since the last find wait for
  /// tellChanges(), and nothing may end() a contact meanwhile: the world finds them before
  /// Box2D's step and tells them after it.
  void find(const std::vector<b2Fixture*>& partners);
  /// Calls tell(pair, begin) for each contact that began or ended at the last find, in the order
  /// of their keys; once.
  template <class Tell>
  void tellChanges(Tell tell);

 private:
  struct Member {
    b2Fixture* fixture = nullptr;  // null while the number is free
    const b2Body* carrier = nullptr;
  };
  // A fixture in the sweep: its bounds, where it is and whether it is a member.
  struct Entry {
    b2AABB box;
    b2Fixture* fixture = nullptr;
    const b2Body* body = nullptr;  // its carrier, for a member
    const b2Transform* transform = nullptr;
    bool member = false;
  };
  // A touching pair; `gone` once end() dropped it (it leaves the list at the next find).
  struct Touch {
    ContactPair pair;
    bool gone = false;
  };

  void add(b2Fixture& fixture, const b2Body& body, bool member);
  void test(const Entry& x, const Entry& y);
  /// Lists touching_ by the pairs' b, then a, in bySecond_: made when end() first needs it
  /// after a find.
  void indexBySecond();
  std::uint32_t secondOf(std::size_t touch) const {
    return static_cast<std::uint32_t>(touching_[touch].pair.key);
  }

  const CollisionMatrix& matrix_;
  NumberedSlots<Member> members_;
  int live_ = 0;
  std::vector<Touch> touching_;  // by key
  // touching_'s pairs by their b's serial, as indices into touching_; up to date while indexed_.
  std::vector<std::uint32_t> bySecond_;
  std::vector<std::uint32_t> starts_;  // scratch of indexBySecond
  bool indexed_ = false;
  // Scratch of find: the sweep's entries, and the touching pairs it found, which take
  // touching_'s place; the pairs touching before then stay here until tellChanges.
  std::vector<Entry> entries_;
  std::vector<Touch> found_;
  bool changesWaiting_ = false;
};

// The pairs touching before the last find against those touching since, both by key: told
// straight into the caller's list, with nothing kept in between.
template <class Tell>
void DynamicTriggers::tellChanges(Tell tell) {
  if (!changesWaiting_) return;
  changesWaiting_ = false;
  const std::vector<Touch>& before = found_;
  auto ended = [&](const Touch& t) {
    if (!t.gone) tell(t.pair, false);
  };
  std::size_t old = 0;
  for (const Touch& now : touching_) {
    for (; old < before.size() && before[old].pair.key < now.pair.key; ++old) ended(before[old]);
    const bool same = old < before.size() && before[old].pair.key == now.pair.key;
    if (!same || before[old].gone) tell(now.pair, true);
    if (same) ++old;
  }
  for (; old < before.size(); ++old) ended(before[old]);
  found_.clear();
}

}  // namespace engine
