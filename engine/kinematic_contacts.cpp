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
// overlaps itself, the way Box2D's contact manager does for the pairs it makes: a broadphase
// tree (Box2D's b2DynamicTree) holding only the fixtures of kinematic and static bodies gives
// candidate pairs whose fattened bounds overlap, found anew only around fixtures that left their
// fattened bounds; each step b2TestOverlap decides, as for Box2D's own sensors, whether the
// shapes of a candidate touch; a change is a begin or an end event like Box2D's. Scenery that
// never moves costs nothing here until something comes near it.
#include <algorithm>

#include "engine/collider.h"
#include "engine/physics_internal.h"

namespace engine {

namespace {

bool bothStatic(const b2Fixture& a, const b2Fixture& b) {
  return a.GetBody()->GetType() == b2_staticBody && b.GetBody()->GetType() == b2_staticBody;
}

// New partners of a fixture that left its fattened bounds in the tree.
class CandidateQuery {
 public:
  CandidateQuery(PhysicsWorld& world, int proxy)
      : world_(world),
        proxy_(proxy),
        fixture_(*static_cast<b2Fixture*>(world.stillTree.GetUserData(proxy))) {}

  // Called by the tree for each fixture whose fattened bounds overlap.
  bool QueryCallback(int other) {
    if (other == proxy_) return true;
    b2Fixture& fixture = *static_cast<b2Fixture*>(world_.stillTree.GetUserData(other));
    if (fixture.GetBody() != fixture_.GetBody() && !bothStatic(fixture, fixture_))
      world_.addCandidate(fixture_, proxy_, fixture, other);
    return true;
  }

 private:
  PhysicsWorld& world_;
  int proxy_;
  b2Fixture& fixture_;
};

}  // namespace

void PhysicsWorld::trackStill(ColliderRecord& record) {
  if (record.stillProxy >= 0 || !record.fixture) return;
  const b2Body& body = *record.fixture->GetBody();
  if (body.GetType() == b2_dynamicBody) return;
  b2AABB bounds;
  record.fixture->GetShape()->ComputeAABB(&bounds, body.GetTransform(), 0);
  record.stillProxy = stillTree.CreateProxy(bounds, record.fixture);
  movedProxies.push_back(record.stillProxy);
}

void PhysicsWorld::untrackStill(ColliderRecord& record) {
  if (record.stillProxy < 0) return;
  std::erase(movedProxies, record.stillProxy);
  stillTree.DestroyProxy(record.stillProxy);
  record.stillProxy = -1;
}

void PhysicsWorld::retrackStill(b2Body& body) {
  for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
    ColliderRecord& record = recordOf(colliderOf(*f));
    if (body.GetType() == b2_dynamicBody) {
      untrackStill(record);
    } else if (record.stillProxy >= 0) {
      // A static body turned kinematic has partners among the static bodies it overlaps.
      movedProxies.push_back(record.stillProxy);
    } else {
      trackStill(record);
    }
  }
}

void PhysicsWorld::addCandidate(b2Fixture& a, int proxyA, b2Fixture& b, int proxyB) {
  StillCandidate candidate{eventFor(a, b, true).pair, &a, &b, proxyA, proxyB, false};
  if (candidate.pair.a != &colliderOf(a)) {
    std::swap(candidate.a, candidate.b);
    std::swap(candidate.proxyA, candidate.proxyB);
  }
  const auto at =
      std::lower_bound(candidates.begin(), candidates.end(), candidate.pair.key,
                       [](const StillCandidate& c, std::uint64_t key) { return c.pair.key < key; });
  if (at == candidates.end() || at->pair.key != candidate.pair.key)
    candidates.insert(at, candidate);
}

void PhysicsWorld::findKinematicContacts() {
  // The tree follows the bodies that moved: placed by their nodes, or kinematic with a velocity.
  for (BodyRecord& record : bodies) {
    b2Body* body = record.body;
    if (!body || body->GetType() == b2_dynamicBody) continue;
    if (!record.moved && body->GetLinearVelocity() == b2Vec2_zero &&
        body->GetAngularVelocity() == 0)
      continue;
    record.moved = false;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      const int proxy = recordOf(colliderOf(*f)).stillProxy;
      b2AABB bounds;
      f->GetShape()->ComputeAABB(&bounds, body->GetTransform(), 0);
      if (stillTree.MoveProxy(proxy, bounds, b2Vec2_zero)) movedProxies.push_back(proxy);
    }
  }
  for (int proxy : movedProxies) {
    CandidateQuery query(*this, proxy);
    stillTree.Query(&query, stillTree.GetFatAABB(proxy));
  }
  movedProxies.clear();

  std::erase_if(candidates, [&](StillCandidate& c) {
    const bool apart =
        !b2TestOverlap(stillTree.GetFatAABB(c.proxyA), stillTree.GetFatAABB(c.proxyB));
    // A kinematic body made static since leaves static company as Box2D would.
    if (apart || bothStatic(*c.a, *c.b)) {
      if (c.touching && c.pair.trigger) events.push_back(endOf(c.pair));
      return true;
    }
    const bool touching =
        layersMeet(*c.pair.a, *c.pair.b) &&
        b2TestOverlap(c.a->GetShape(), 0, c.b->GetShape(), 0, c.a->GetBody()->GetTransform(),
                      c.b->GetBody()->GetTransform());
    if (touching != c.touching) {
      c.touching = touching;
      if (touching)
        events.push_back(eventFor(*c.a, *c.b, true));
      else if (c.pair.trigger)
        events.push_back(endOf(c.pair));
    }
    return false;
  });
}

}  // namespace engine
