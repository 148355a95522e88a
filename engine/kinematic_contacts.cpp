// Contacts between bodies that Box2D never pairs: kinematic with static, kinematic with
// kinematic.
//
// The game moves much of what it needs to touch by translating nodes: a pickup rising to the
// battleship (which has no body while afloat), a submarine's sight trigger, torpedoes hitting
// the battleship and leaving the water surface's trigger area. Those are kinematic bodies (or
// static colliders carried along as kinematic once moved), and Box2D makes no contacts between
// them and static or other kinematic bodies, sensor or not. Turning them into dynamic bodies
// without gravity would make Box2D pair them, but also push them and whatever they touch about
// with finite masses. So they stay what they are, and after each step this pass finds their
// overlaps itself: Box2D's broadphase gives the candidates, b2TestOverlap decides as it does
// for Box2D's own sensors, and the set of overlapping pairs, kept from step to step, turns into
// begin and end events like Box2D's. Only kinematic bodies ask, so scenery that never moves
// costs nothing here.
#include <algorithm>

#include "engine/collider.h"
#include "engine/physics_internal.h"

namespace engine {

namespace {

class PartnerQuery final : public b2QueryCallback {
 public:
  PartnerQuery(PhysicsWorld& world, b2Fixture& fixture)
      : world_(world), fixture_(fixture), body_(*fixture.GetBody()), self_(recordIndexOf(body_)) {
    fixture.GetShape()->ComputeAABB(&bounds_, body_.GetTransform(), 0);
  }
  const b2AABB& bounds() const { return bounds_; }

  bool ReportFixture(b2Fixture* other) override {
    const b2Body& otherBody = *other->GetBody();
    if (&otherBody == &body_ || otherBody.GetType() == b2_dynamicBody) return true;
    // Two kinematic bodies find each other both ways round: the one recorded first speaks.
    if (otherBody.GetType() == b2_kinematicBody && recordIndexOf(otherBody) < self_) return true;
    if (!world_.layersMeet(colliderOf(fixture_), colliderOf(*other))) return true;
    if (b2TestOverlap(fixture_.GetShape(), 0, other->GetShape(), 0, body_.GetTransform(),
                      otherBody.GetTransform()))
      world_.kinematicFound.push_back(world_.eventFor(fixture_, *other, true));
    return true;
  }

 private:
  PhysicsWorld& world_;
  b2Fixture& fixture_;
  const b2Body& body_;
  std::size_t self_;
  b2AABB bounds_;
};

bool byKey(const ContactEvent& a, const ContactEvent& b) {
  return a.pair.key < b.pair.key;
}

}  // namespace

void PhysicsWorld::findKinematicContacts() {
  kinematicFound.clear();
  for (const BodyRecord& record : bodies) {
    if (!record.body || record.body->GetType() != b2_kinematicBody) continue;
    for (b2Fixture* f = record.body->GetFixtureList(); f; f = f->GetNext()) {
      PartnerQuery query(*this, *f);
      world.QueryAABB(&query, query.bounds());
    }
  }
  std::sort(kinematicFound.begin(), kinematicFound.end(), byKey);

  // Both lists are sorted by key: one walk finds what began and what ended.
  auto was = kinematicPairs.begin();
  auto now = kinematicFound.begin();
  while (was != kinematicPairs.end() || now != kinematicFound.end()) {
    if (now == kinematicFound.end() || (was != kinematicPairs.end() && was->key < now->pair.key)) {
      if (was->trigger) events.push_back({*was, {}, {}, false});
      ++was;
    } else if (was == kinematicPairs.end() || now->pair.key < was->key) {
      events.push_back(*now);
      ++now;
    } else {
      ++was;
      ++now;
    }
  }
  kinematicPairs.clear();
  for (const ContactEvent& e : kinematicFound) kinematicPairs.push_back(e.pair);
}

}  // namespace engine
