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
// The pairs come from broadphase trees (Box2D's b2DynamicTree) holding only these fixtures, one
// tree per layer, in boxes that hold their fattened bounds with kTreeSlack to spare: a fixture
// that left its fattened bounds has new ones at once, but moves in its tree, and looks for new
// partners, only when those leave its box, several times less often. It looks in the trees of
// the layers its own layer meets, and skips the rest: a crowd of torpedoes, whose layer ignores
// itself, leaves its boxes in the same frames and would otherwise wade through itself. A fixture
// whose layer changes moves to the tree of its new layer and looks for partners anew. The pairs
// whose boxes overlap are the candidates, a few more than the pairs whose fattened bounds
// overlap; only those are tested. Scenery that never moves costs nothing here until something
// comes near it. Our own proxy numbers (stillProxies) outlive a move between trees, so the
// candidates name fixtures by them, not by ids in a tree.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/physics/collider.h"
#include "engine/physics/world.h"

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

// Puts `proxy` in the tree of `layer`, in a box that holds its fattened bounds.
void plant(StillTrees& trees, int layer, StillProxy& proxy, b2Fixture& fixture) {
  StillTree& home = trees.byLayer[static_cast<std::size_t>(layer)];
  proxy.layer = layer;
  proxy.id = home.tree.CreateProxy(grown(proxy.fattened, kTreeSlack), &fixture);
  if (home.proxies++ == 0) trees.inUse |= 1u << layer;
}

b2Fixture& fixtureOf(const StillTrees& trees, const StillProxy& proxy) {
  return *static_cast<b2Fixture*>(
      trees.byLayer[static_cast<std::size_t>(proxy.layer)].tree.GetUserData(proxy.id));
}

void uproot(StillTrees& trees, StillProxy& proxy) {
  StillTree& home = trees.byLayer[static_cast<std::size_t>(proxy.layer)];
  home.tree.DestroyProxy(proxy.id);
  if (--home.proxies == 0) trees.inUse &= ~(1u << proxy.layer);
  proxy.id = -1;
}

// New partners of a fixture that moved in its tree, or joined one.
class CandidateQuery {
 public:
  CandidateQuery(PhysicsWorld& world, int proxy, b2Fixture& fixture)
      : world_(world), proxy_(proxy), fixture_(fixture) {}

  void searchIn(const b2DynamicTree& tree) {
    tree_ = &tree;
    tree.Query(this, world_.stillBox(proxy_));
  }

  // Called by the tree for each fixture whose box overlaps; the fixture itself among them.
  bool QueryCallback(int id) {
    b2Fixture& other = *static_cast<b2Fixture*>(tree_->GetUserData(id));
    if (other.GetBody() != fixture_.GetBody() && !bothStatic(other, fixture_))
      world_.addCandidate(fixture_, proxy_, other, world_.recordOf(colliderOf(other)).stillProxy);
    return true;
  }

 private:
  PhysicsWorld& world_;
  int proxy_;
  b2Fixture& fixture_;
  const b2DynamicTree* tree_ = nullptr;
};

}  // namespace

void PhysicsWorld::trackStill(ColliderRecord& record) {
  if (record.stillProxy >= 0 || !record.fixture) return;
  if (record.fixture->GetBody()->GetType() == b2_dynamicBody) return;
  // The numbers of fixtures gone are taken again: the list grows only to the most tracked at once.
  if (freeStillProxies.empty()) {
    freeStillProxies.push_back(static_cast<int>(stillProxies.size()));
    stillProxies.emplace_back();
  }
  const int proxy = freeStillProxies.back();
  freeStillProxies.pop_back();
  StillProxy& p = stillProxies[static_cast<std::size_t>(proxy)];
  // As b2DynamicTree::CreateProxy fattens them; the tree adds its own b2_aabbExtension.
  p.fattened = grown(shapeBounds(*record.fixture), b2_aabbExtension);
  plant(stillTrees, record.layer, p, *record.fixture);
  record.stillProxy = proxy;
  movedProxies.push_back(proxy);
}

void PhysicsWorld::untrackStill(ColliderRecord& record) {
  if (record.stillProxy < 0) return;
  std::erase(movedProxies, record.stillProxy);
  StillProxy& p = stillProxies[static_cast<std::size_t>(record.stillProxy)];
  uproot(stillTrees, p);
  freeStillProxies.push_back(record.stillProxy);
  record.stillProxy = -1;
}

void PhysicsWorld::relayerStill(ColliderRecord& record) {
  if (record.stillProxy < 0) return;
  StillProxy& p = stillProxies[static_cast<std::size_t>(record.stillProxy)];
  uproot(stillTrees, p);
  plant(stillTrees, record.layer, p, *record.fixture);
  // Its partners are those of the new layer.
  movedProxies.push_back(record.stillProxy);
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
  assert(layersMeet(colliderOf(a), colliderOf(b)) &&
         "only the trees of layers that meet are searched");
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
  // The trees follow the bodies that moved: placed by their nodes, or kinematic with a velocity.
  for (BodyRecord& record : bodies) {
    b2Body* body = record.body;
    if (!body || body->GetType() == b2_dynamicBody) continue;
    if (!record.moved && body->GetLinearVelocity() == b2Vec2_zero &&
        body->GetAngularVelocity() == 0)
      continue;
    record.moved = false;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      const int proxy = recordOf(colliderOf(*f)).stillProxy;
      StillProxy& p = stillProxies[static_cast<std::size_t>(proxy)];
      if (!follow(p.fattened, shapeBounds(*f)) || stillBox(proxy).Contains(p.fattened)) continue;
      stillTrees.byLayer[static_cast<std::size_t>(p.layer)].tree.MoveProxy(
          p.id, grown(p.fattened, kTreeSlack), b2Vec2_zero);
      movedProxies.push_back(proxy);
    }
  }
  for (int proxy : movedProxies) {
    const StillProxy& p = stillProxies[static_cast<std::size_t>(proxy)];
    CandidateQuery query(*this, proxy, fixtureOf(stillTrees, p));
    const std::uint32_t partners = matrix.partnersOf(p.layer) & stillTrees.inUse;
    for (std::uint32_t layers = partners; layers != 0; layers &= layers - 1)
      query.searchIn(stillTrees.byLayer[static_cast<std::size_t>(std::countr_zero(layers))].tree);
  }
  movedProxies.clear();
  // Added at once after the queries: one at a time into the list kept by key cost a move of
  // the whole list for each.
  if (!freshCandidates.empty()) mergeFreshCandidates();

  std::erase_if(candidates, [&](StillCandidate& c) {
    // Near: their fattened bounds overlap, and so do their boxes, which hold them.
    const bool near = b2TestOverlap(stillProxies[static_cast<std::size_t>(c.proxyA)].fattened,
                                    stillProxies[static_cast<std::size_t>(c.proxyB)].fattened);
    const bool apart = !near && !b2TestOverlap(stillBox(c.proxyA), stillBox(c.proxyB));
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
