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
// comes near it. Our own proxy numbers outlive a move between trees, so the candidates name
// fixtures by them, and the trees hold them, not the ids in a tree. A fixture joins its tree
// when something first looks in that tree, or a few at each find: a crowd arriving at once
// waits outside with the boxes it will have inside, and costs its frame no walks down a tree.
#include "engine/physics/kinematic_pairs.h"

#include <algorithm>
#include <bit>

#include "engine/check.h"

namespace engine {

namespace {

bool bothStatic(const b2Fixture& a, const b2Fixture& b) {
  return a.GetBody()->GetType() == b2_staticBody && b.GetBody()->GetType() == b2_staticBody;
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
bool followBounds(b2AABB& fattened, const b2AABB& tight) {
  const b2AABB fresh = grown(tight, b2_aabbExtension);
  if (fattened.Contains(tight) && grown(fresh, 4 * b2_aabbExtension).Contains(fattened))
    return false;
  fattened = fresh;
  return true;
}

// The trees hold our proxy numbers as their user data.
void* asUserData(int number) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(number));
}
int numberOf(const b2DynamicTree& tree, int id) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(tree.GetUserData(id)));
}

constexpr auto byKey = [](const auto& x, const auto& y) { return x.pair.key < y.pair.key; };
constexpr auto sameKey = [](const auto& x, const auto& y) { return x.pair.key == y.pair.key; };

}  // namespace

// New partners of a proxy that moved in its tree, or joined one.
class KinematicPairs::PartnerQuery {
 public:
  PartnerQuery(KinematicPairs& pairs, int number) : pairs_(pairs), number_(number) {}

  void searchIn(const b2DynamicTree& tree) {
    tree_ = &tree;
    tree.Query(this, pairs_.boxOf(number_));
  }

  // Called by the tree for each proxy whose box overlaps; the proxy itself among them.
  bool QueryCallback(int id) {
    const int other = numberOf(*tree_, id);
    const b2Fixture& a = pairs_.fixture(number_);
    const b2Fixture& b = pairs_.fixture(other);
    if (a.GetBody() != b.GetBody() && !bothStatic(a, b)) pairs_.propose(number_, other);
    return true;
  }

 private:
  KinematicPairs& pairs_;
  int number_;
  const b2DynamicTree* tree_ = nullptr;
};

// As b2DynamicTree::CreateProxy and MoveProxy make a box from the bounds they are handed, so
// that a proxy still waiting has the box it will have in the tree (plantListed checks it).
b2AABB KinematicPairs::boxOf(int number) const {
  return grown(proxies_[number].held, b2_aabbExtension);
}

// Takes a proxy into `layer`, in a box that holds its fattened bounds. It joins the tree itself
// when something first looks there: a crowd arriving in one frame (a thousand torpedoes) would
// otherwise be put in one at a time, each a walk down a tree as large as the crowd, in the
// frame that can least afford it.
void KinematicPairs::plant(int number, int layer) {
  Proxy& p = proxy(number);
  LayerTree& home = trees_[static_cast<std::size_t>(layer)];
  p.layer = layer;
  p.held = grown(p.fattened, kTreeSlack);
  p.id = -1;
  home.waiting.push_back(number);
  if (home.proxies++ == 0) layersInUse_ |= 1u << layer;
}

void KinematicPairs::uproot(int number) {
  Proxy& p = proxy(number);
  LayerTree& home = trees_[static_cast<std::size_t>(p.layer)];
  if (p.id >= 0) home.tree.DestroyProxy(p.id);
  if (--home.proxies == 0) layersInUse_ &= ~(1u << p.layer);
  p.id = -1;
}

bool KinematicPairs::plantListed(int number, int layer) {
  Proxy& p = proxy(number);
  // Gone, moved to another layer, or listed twice (taken out and in again): passed over.
  if (!p.fixture || p.layer != layer || p.id >= 0) return false;
  b2DynamicTree& tree = trees_[static_cast<std::size_t>(layer)].tree;
  p.id = tree.CreateProxy(p.held, asUserData(number));
  IRONWAKE_CHECK_MSG(tree.GetFatAABB(p.id).lowerBound == boxOf(number).lowerBound &&
                         tree.GetFatAABB(p.id).upperBound == boxOf(number).upperBound,
                     "a proxy's box in the tree is the one it waited with");
  return true;
}

void KinematicPairs::plantWaiting(int layer) {
  std::vector<int>& waiting = trees_[static_cast<std::size_t>(layer)].waiting;
  for (int number : waiting) plantListed(number, layer);
  waiting.clear();
}

void KinematicPairs::plantSomeWaiting() {
  constexpr int kPlantsPerFind = 64;
  int left = kPlantsPerFind;
  for (std::uint32_t layers = layersInUse_; layers != 0 && left > 0; layers &= layers - 1) {
    const int layer = std::countr_zero(layers);
    std::vector<int>& waiting = trees_[static_cast<std::size_t>(layer)].waiting;
    for (; !waiting.empty() && left > 0; waiting.pop_back())
      if (plantListed(waiting.back(), layer)) --left;
  }
}

int KinematicPairs::track(b2Fixture& fixture, int layer) {
  IRONWAKE_CHECK_MSG(fixture.GetBody()->GetType() != b2_dynamicBody,
                     "Box2D pairs dynamic bodies itself");
  // A number taken again keeps its entry's list of partners, emptied but with its room.
  const int number = proxies_.take();
  Proxy& p = proxy(number);
  p.fixture = &fixture;
  p.candidates = 0;
  // As b2DynamicTree::CreateProxy fattens them; the tree adds its own b2_aabbExtension.
  p.fattened = grown(shapeBounds(fixture), b2_aabbExtension);
  plant(number, layer);
  seeking_.push_back(number);
  return number;
}

void KinematicPairs::untrack(int number, std::vector<ContactPair>& touching) {
  // Through its partners rather than the whole list: a crowd leaving at once would otherwise look
  // through every candidate once per member. Its candidates are marked gone, and dropped at the
  // next find in one pass.
  const auto first = static_cast<std::ptrdiff_t>(touching.size());
  for (int partner : proxy(number).partners) {
    Candidate* c = candidateOf(number, partner);
    if (!c) continue;
    count(*c, -1);
    if (c->touching) touching.push_back(c->pair);
    c->proxyA = c->proxyB = -1;
  }
  // In the order of their keys, as a find would have ended them.
  std::sort(touching.begin() + first, touching.end(),
            [](const ContactPair& x, const ContactPair& y) { return x.key < y.key; });
  proxy(number).partners.clear();
  uproot(number);
  proxy(number).fixture = nullptr;
  proxies_.giveBack(number);
}

void KinematicPairs::retrack(int number) {
  seeking_.push_back(number);
}

void KinematicPairs::relayer(int number, int layer) {
  uproot(number);
  plant(number, layer);
  // Its partners are those of the new layer.
  seeking_.push_back(number);
}

void KinematicPairs::follow(int number) {
  Proxy& p = proxy(number);
  if (!followBounds(p.fattened, shapeBounds(*p.fixture)) || boxOf(number).Contains(p.fattened))
    return;
  // Out of its box, so the tree moves it (a proxy still waiting just gets its new box).
  p.held = grown(p.fattened, kTreeSlack);
  if (p.id >= 0)
    trees_[static_cast<std::size_t>(p.layer)].tree.MoveProxy(p.id, p.held, b2Vec2_zero);
  seeking_.push_back(number);
}

void KinematicPairs::propose(int proxyA, int proxyB) {
  IRONWAKE_CHECK_MSG(matrix_.collides(proxy(proxyA).layer, proxy(proxyB).layer),
                     "only the trees of layers that meet are searched");
  Candidate candidate{pairOf(fixture(proxyA), fixture(proxyB)), proxyA, proxyB, false};
  if (candidate.pair.a != &colliderOf(fixture(proxyA)))
    std::swap(candidate.proxyA, candidate.proxyB);
  // Most pairs a query finds are candidates already; one gone since the last find (its
  // collider's fixture was rebuilt) takes its place again.
  const auto at = std::lower_bound(candidates_.begin(), candidates_.end(), candidate, byKey);
  if (at == candidates_.end() || at->pair.key != candidate.pair.key) {
    proposals_.push_back(candidate);
  } else if (at->gone()) {
    *at = candidate;
    join(*at);
  }
}

void KinematicPairs::mergeProposals() {
  // A pair found from both its proxies is there twice.
  std::sort(proposals_.begin(), proposals_.end(), byKey);
  proposals_.erase(std::unique(proposals_.begin(), proposals_.end(), sameKey), proposals_.end());
  // From the back, in place: one pass however many are new, and no allocation once the list
  // has grown to its size.
  std::size_t from = candidates_.size(), fresh = proposals_.size();
  candidates_.resize(from + fresh);
  for (std::size_t to = candidates_.size(); fresh > 0;) {
    if (from > 0 && byKey(proposals_[fresh - 1], candidates_[from - 1]))
      candidates_[--to] = candidates_[--from];
    else
      candidates_[--to] = proposals_[--fresh];
  }
  for (const Candidate& c : proposals_) join(c);
  proposals_.clear();
}

void KinematicPairs::count(const Candidate& candidate, int change) {
  proxy(candidate.proxyA).candidates += change;
  proxy(candidate.proxyB).candidates += change;
}

void KinematicPairs::join(const Candidate& candidate) {
  count(candidate, +1);
  notePartner(candidate.proxyA, candidate.proxyB);
  notePartner(candidate.proxyB, candidate.proxyA);
}

void KinematicPairs::notePartner(int number, int partner) {
  std::vector<int>& partners = proxy(number).partners;
  // Partners it parted from stay listed until the list is twice as long as it need be.
  if (partners.size() >= 2 * static_cast<std::size_t>(proxy(number).candidates) + 8) {
    std::sort(partners.begin(), partners.end());
    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    std::erase_if(partners, [&](int other) { return !candidateOf(number, other); });
  }
  partners.push_back(partner);
}

KinematicPairs::Candidate* KinematicPairs::candidateOf(int number, int partner) {
  if (!proxy(number).fixture || !proxy(partner).fixture) return nullptr;
  const std::uint64_t key = pairOf(fixture(number), fixture(partner)).key;
  const auto at =
      std::lower_bound(candidates_.begin(), candidates_.end(), key,
                       [](const Candidate& c, std::uint64_t k) { return c.pair.key < k; });
  if (at == candidates_.end() || at->pair.key != key || at->gone()) return nullptr;
  // The numbers of proxies gone are taken again: the pair must be of these two.
  const bool ours = (at->proxyA == number && at->proxyB == partner) ||
                    (at->proxyA == partner && at->proxyB == number);
  return ours ? &*at : nullptr;
}

void KinematicPairs::find(std::vector<Change>& changes) {
  for (int number : seeking_) {
    if (!proxy(number).fixture) continue;  // untracked since
    PartnerQuery query(*this, number);
    const std::uint32_t partners = matrix_.partnersOf(proxy(number).layer) & layersInUse_;
    for (std::uint32_t layers = partners; layers != 0; layers &= layers - 1) {
      const int layer = std::countr_zero(layers);
      plantWaiting(layer);
      query.searchIn(trees_[static_cast<std::size_t>(layer)].tree);
    }
  }
  seeking_.clear();
  plantSomeWaiting();
  // Added at once after the queries: one at a time into the list kept by key cost a move of
  // the whole list for each.
  if (!proposals_.empty()) mergeProposals();

  std::erase_if(candidates_, [&](Candidate& c) {
    if (c.gone()) return true;
    const Proxy& pa = proxy(c.proxyA);
    const Proxy& pb = proxy(c.proxyB);
    b2Fixture& a = *pa.fixture;
    b2Fixture& b = *pb.fixture;
    // Near: their fattened bounds overlap, and so do their boxes, which hold them.
    const bool near = b2TestOverlap(pa.fattened, pb.fattened);
    const bool apart = !near && !b2TestOverlap(boxOf(c.proxyA), boxOf(c.proxyB));
    // A kinematic body made static since leaves static company as Box2D would, and a pair
    // whose layers no longer meet leaves too. (Looked at only for pairs near enough to touch:
    // one that is not near touches nothing either way.)
    if (apart || (near && (bothStatic(a, b) || !matrix_.collides(pa.layer, pb.layer)))) {
      if (c.touching) changes.push_back({c.pair, &a, &b, false});
      count(c, -1);
      return true;
    }
    const bool touching =
        near && b2TestOverlap(a.GetShape(), 0, b.GetShape(), 0, a.GetBody()->GetTransform(),
                              b.GetBody()->GetTransform());
    if (touching != c.touching) {
      c.touching = touching;
      changes.push_back({c.pair, &a, &b, touching});
    }
    return false;
  });
}

void KinematicPairs::overlapping(const b2AABB& box, std::vector<b2Fixture*>& out) {
  struct Collect {
    const KinematicPairs& pairs;
    const b2DynamicTree& tree;
    std::vector<b2Fixture*>& out;
    bool QueryCallback(int id) {
      out.push_back(pairs.proxies_[numberOf(tree, id)].fixture);
      return true;
    }
  };
  for (std::uint32_t layers = layersInUse_; layers != 0; layers &= layers - 1) {
    const int layer = std::countr_zero(layers);
    plantWaiting(layer);
    const b2DynamicTree& tree = trees_[static_cast<std::size_t>(layer)].tree;
    Collect collect{*this, tree, out};
    tree.Query(&collect, box);
  }
}

}  // namespace engine
