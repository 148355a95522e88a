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
// overlaps itself, the way Box2D's contact manager does for the pairs it makes: each fixture of
// a kinematic or static body has fattened bounds, kept by b2DynamicTree's own rule (its shape's
// bounds grown by b2_aabbExtension, made anew only when the shape leaves them); two fixtures
// whose fattened bounds overlap are tested each step with b2TestOverlap, as Box2D tests its own
// sensors, and a change is a begin or an end event like Box2D's.
//
// The pairs come from a broadphase tree (Box2D's b2DynamicTree) holding only these fixtures, in
// boxes that hold their fattened bounds with kTreeSlack to spare: a fixture that left its
// fattened bounds has new ones at once, but moves in the tree, and looks for new partners there,
// only when those leave its box, several times less often. The pairs whose boxes overlap are the
// candidates, a few more than the pairs whose fattened bounds overlap; only those are tested.
// Scenery that never moves costs nothing here until something comes near it.
#include <algorithm>

#include "engine/collider.h"
#include "engine/physics_internal.h"

namespace engine {

namespace {

bool bothStatic(const b2Fixture& a, const b2Fixture& b) {
  return a.GetBody()->GetType() == b2_staticBody && b.GetBody()->GetType() == b2_staticBody;
}

bool byKey(const StillCandidate& x, const StillCandidate& y) {
  return x.pair.key < y.pair.key;
}
bool sameKey(const StillCandidate& x, const StillCandidate& y) {
  return x.pair.key == y.pair.key;
}

// How much further than its fattened bounds a fixture's box in the tree reaches.
constexpr float kTreeSlack = 2 * b2_aabbExtension;

b2AABB grown(const b2AABB& bounds, float margin) {
  const b2Vec2 m(margin, margin);
  b2AABB out;
  out.lowerBound = bounds.lowerBound - m;
  out.upperBound = bounds.upperBound + m;
  return out;
}

b2AABB shapeBounds(const b2Fixture& fixture) {
  b2AABB bounds;
  fixture.GetShape()->ComputeAABB(&bounds, fixture.GetBody()->GetTransform(), 0);
  return bounds;
}

// b2DynamicTree::MoveProxy's rule for fattened bounds moved without a displacement: kept while
// they hold the shape's `tight` bounds and are not too large for them, else made anew from them.
// True when they changed.
bool follow(b2AABB& fattened, const b2AABB& tight) {
  const b2AABB fresh = grown(tight, b2_aabbExtension);
  if (fattened.Contains(tight) && grown(fresh, 4 * b2_aabbExtension).Contains(fattened))
    return false;
  fattened = fresh;
  return true;
}

// New partners of a fixture that moved in the tree, or joined it.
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
  if (record.fixture->GetBody()->GetType() == b2_dynamicBody) return;
  // As b2DynamicTree::CreateProxy fattens them; the tree adds its own b2_aabbExtension.
  const b2AABB fattened = grown(shapeBounds(*record.fixture), b2_aabbExtension);
  const int proxy = stillTree.CreateProxy(grown(fattened, kTreeSlack), record.fixture);
  record.stillProxy = proxy;
  if (stillBounds.size() <= static_cast<std::size_t>(proxy))
    stillBounds.resize(static_cast<std::size_t>(proxy) + 1);
  stillBounds[static_cast<std::size_t>(proxy)] = fattened;
  movedProxies.push_back(proxy);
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
  // Layers that never meet make no candidate: a crowd of torpedoes overlaps itself everywhere.
  // (A layer changed later asks for partners anew, see refreshColliders.)
  if (!layersMeet(colliderOf(a), colliderOf(b))) return;
  StillCandidate candidate{pairOf(a, b), &a, &b, proxyA, proxyB, false};
  if (candidate.pair.a != &colliderOf(a)) {
    std::swap(candidate.a, candidate.b);
    std::swap(candidate.proxyA, candidate.proxyB);
  }
  // Most pairs a query finds are candidates already.
  if (!std::binary_search(candidates.begin(), candidates.end(), candidate, byKey))
    freshCandidates.push_back(candidate);
}

void PhysicsWorld::mergeFreshCandidates() {
  // A pair found from both its fixtures is there twice.
  std::sort(freshCandidates.begin(), freshCandidates.end(), byKey);
  freshCandidates.erase(std::unique(freshCandidates.begin(), freshCandidates.end(), sameKey),
                        freshCandidates.end());
  // From the back, in place: one pass however many are new, and no allocation once the list
  // has grown to its size.
  std::size_t from = candidates.size(), fresh = freshCandidates.size();
  candidates.resize(from + fresh);
  for (std::size_t to = candidates.size(); fresh > 0;) {
    if (from > 0 && byKey(freshCandidates[fresh - 1], candidates[from - 1]))
      candidates[--to] = candidates[--from];
    else
      candidates[--to] = freshCandidates[--fresh];
  }
  for (const StillCandidate& c : freshCandidates) countCandidate(c, +1);
  freshCandidates.clear();
}

void PhysicsWorld::countCandidate(const StillCandidate& candidate, int change) {
  recordOf(*candidate.pair.a).candidates += change;
  recordOf(*candidate.pair.b).candidates += change;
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
      b2AABB& fattened = stillBounds[static_cast<std::size_t>(proxy)];
      if (!follow(fattened, shapeBounds(*f)) || stillTree.GetFatAABB(proxy).Contains(fattened))
        continue;
      stillTree.MoveProxy(proxy, grown(fattened, kTreeSlack), b2Vec2_zero);
      movedProxies.push_back(proxy);
    }
  }
  for (int proxy : movedProxies) {
    CandidateQuery query(*this, proxy);
    stillTree.Query(&query, stillTree.GetFatAABB(proxy));
  }
  movedProxies.clear();
  // Added at once after the queries: one at a time into the list kept by key cost a move of
  // the whole list for each.
  if (!freshCandidates.empty()) mergeFreshCandidates();

  std::erase_if(candidates, [&](StillCandidate& c) {
    // Near: their fattened bounds overlap, and so do their boxes, which hold them.
    const bool near = b2TestOverlap(stillBounds[static_cast<std::size_t>(c.proxyA)],
                                    stillBounds[static_cast<std::size_t>(c.proxyB)]);
    const bool apart =
        !near && !b2TestOverlap(stillTree.GetFatAABB(c.proxyA), stillTree.GetFatAABB(c.proxyB));
    // A kinematic body made static since leaves static company as Box2D would, and a pair
    // whose layers no longer meet leaves too. (Looked at only for pairs near enough to touch:
    // one that is not near touches nothing either way.)
    if (apart || (near && (bothStatic(*c.a, *c.b) || !layersMeet(*c.pair.a, *c.pair.b)))) {
      if (c.touching && c.pair.trigger) events.push_back(endOf(c.pair));
      countCandidate(c, -1);
      return true;
    }
    const bool touching =
        near && b2TestOverlap(c.a->GetShape(), 0, c.b->GetShape(), 0, c.a->GetBody()->GetTransform(),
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
