#pragma once
// The kinematic pass: contacts between the fixtures of bodies that Box2D never pairs (kinematic
// with static, kinematic with kinematic), found after each step in trees of their own. How and
// why: kinematic_pairs.cpp.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/physics/collision_matrix.h"
#include "engine/physics/contact_pair.h"
#include "engine/physics/numbered_slots.h"

namespace engine {

/// The fixtures of kinematic and static bodies, one broadphase tree per layer, and the pairs of
/// them near enough to be tested. Owned by the physics world, which tells it of every such
/// fixture made, moved, turned or taken down; it knows nothing of the world's records.
///
/// A fixture is known by its proxy number, good from track() until untrack().
class KinematicPairs {
 public:
  /// A contact between two tracked fixtures that began or ended at the last find(); `a` is the
  /// fixture of `pair.a`.
  struct Change {
    ContactPair pair;
    b2Fixture* a = nullptr;
    b2Fixture* b = nullptr;
    bool begin = false;
  };

  /// Layers meet as `matrix` says, read at each find(); it must outlive the pass.
  explicit KinematicPairs(const CollisionMatrix& matrix) : matrix_(matrix) {}

  /// Takes in `fixture`, of a kinematic or static body, on `layer` (0 to 31); it looks for
  /// partners at the next find(). Returns its proxy number.
  int track(b2Fixture& fixture, int layer);
  /// Lets go of `proxy` and of its pairs. The pairs that were touching are added to `touching`
  /// and reported by no find().
  void untrack(int proxy, std::vector<ContactPair>& touching);
  /// Looks for partners of `proxy` anew at the next find(), wherever it is (its body turned from
  /// static to kinematic, and meets static bodies now).
  void retrack(int proxy);
  /// Moves `proxy` to the tree of `layer` (0 to 31); it looks for partners there at the next
  /// find().
  void relayer(int proxy, int layer);
  /// Follows `proxy` to where its body is now; call it for every fixture of a body that moved.
  void follow(int proxy);
  /// Bounds that hold `proxy`'s shape as of its last follow.
  const b2AABB& boundsOf(int proxy) const { return proxies_[proxy].fattened; }
  /// Finds the pairs near enough to touch, tests them and adds the contacts that began or ended
  /// since the last find to `changes`, in the order of their pairs' keys.
  void find(std::vector<Change>& changes);
  /// Adds to `out` every tracked fixture whose box in the trees overlaps `box` (a few more than
  /// those whose shapes do), as of the last follow of each.
  void overlapping(const b2AABB& box, std::vector<b2Fixture*>& out);

 private:
  // A fixture of its layer's tree, in it under `id` once planted (-1 while it waits); `fattened`
  // are the bounds its contacts are judged by, and `held` the bounds its box in the tree was
  // made from (kept while it waits too). `candidates` counts the candidates that name it.
  // `partners` holds the proxies it joined a candidate with: those of its candidates, and some
  // since parted or gone.
  struct Proxy {
    b2Fixture* fixture = nullptr;
    int layer = 0;
    int id = -1;
    b2AABB fattened;
    b2AABB held;
    int candidates = 0;
    std::vector<int> partners;
  };
  // One layer's tree, how many proxies it holds, and those of them still waiting to be planted
  // (with some since gone or moved on, which are passed over).
  struct LayerTree {
    b2DynamicTree tree;
    int proxies = 0;
    std::vector<int> waiting;
  };
  // Two fixtures, not both static, whose boxes in the trees overlap; `touching` while their
  // fattened bounds and their shapes do.
  // A candidate whose proxy was untracked stays in the list, gone, until the next find.
  struct Candidate {
    ContactPair pair;
    int proxyA = -1, proxyB = -1;  // the proxies of pair.a and pair.b; -1 once gone
    bool touching = false;
    bool gone() const { return proxyA < 0; }
  };
  class PartnerQuery;

  Proxy& proxy(int number) { return proxies_[number]; }
  b2Fixture& fixture(int number) { return *proxy(number).fixture; }
  /// The box that holds a proxy's fattened bounds in its layer's tree, planted or not yet.
  b2AABB boxOf(int number) const;
  void plant(int number, int layer);
  void uproot(int number);
  /// Plants `number`, listed as waiting for `layer`'s tree, unless the listing is out of date.
  bool plantListed(int number, int layer);
  /// Plants the proxies waiting for `layer`'s tree, before anything looks in it.
  void plantWaiting(int layer);
  /// Plants some of the proxies still waiting, a few at each find.
  void plantSomeWaiting();
  /// A pair found by a query of the trees, added to the candidates after all the queries.
  void propose(int proxyA, int proxyB);
  void mergeProposals();
  /// Keeps the proxies' counts of candidates as a candidate joins (+1) or leaves (-1).
  void count(const Candidate& candidate, int change);
  /// Counts a candidate that joined and notes its proxies as partners.
  void join(const Candidate& candidate);
  void notePartner(int number, int partner);
  /// The candidate of two live proxies, or null.
  Candidate* candidateOf(int number, int partner);

  const CollisionMatrix& matrix_;
  std::array<LayerTree, CollisionMatrix::kLayers> trees_;
  std::uint32_t layersInUse_ = 0;  // bit n while layer n's tree holds any proxy
  NumberedSlots<Proxy> proxies_;
  std::vector<int> seeking_;           // proxies that look for partners at the next find; some gone
  std::vector<Candidate> candidates_;  // by key
  std::vector<Candidate> proposals_;   // scratch of find
};

}  // namespace engine
