// Contacts of the triggers that ride on dynamic bodies.
//
// A submarine's sight is a tall trigger on the submarine's dynamic body. In Box2D's broad phase
// such a box overlaps a crowd's every hull and every other sight, on layers that never meet, and
// its large boxes in the tree slow every other query there: the step a crowd arrives in spent
// most of its pair finding on the sights, all to learn which charges are inside them. So these
// triggers are not fixtures of their carrier's body: each rides on a disabled body of its own
// that Box2D never pairs (see the world's trigger bodies), its shape in its carrier's frame.
// Before each step, this pass does what Box2D's contact update would have done for them: every
// member against every fixture on a layer its own meets, of any other body, and against the
// other members, tested with b2TestOverlap at the placements the step starts from, as Box2D
// tests its triggers. Candidates come from one sweep along x over the shapes' bounds, made
// anew each step: members are few outside a crowd, and nothing has to be kept in step with
// bodies that move. A change from the last find is a begin or an end, like Box2D's.
#include "engine/physics/dynamic_triggers.h"

#include <algorithm>
#include <utility>

#include "engine/check.h"

namespace engine {

namespace {

// Bounds grown past b2TestOverlap's own tolerance (10 b2_epsilon), so that no pair it calls
// touching is missed by the sweep.
constexpr float kMargin = b2_linearSlop;

// How far inside a shape a point must be for the shapes to overlap beyond doubt.
constexpr float kInside = b2_linearSlop;

// True when `point` (in the polygon's frame) lies inside the polygon's core by kInside.
bool deepInside(const b2PolygonShape& polygon, b2Vec2 point) {
  for (int i = 0; i < polygon.m_count; ++i)
    if (b2Dot(polygon.m_normals[i], point - polygon.m_vertices[i]) > -kInside) return false;
  return true;
}

// True when the shapes overlap beyond doubt, where b2TestOverlap could only say so too: a
// circle's centre, or a polygon's centroid, deep inside the other shape. Most pairs in a crowd
// touch that way and need no distance test.
bool surelyOverlap(const b2Shape& a, const b2Transform& xfA, const b2Shape& b,
                   const b2Transform& xfB) {
  auto centre = [](const b2Shape& shape) {
    return shape.GetType() == b2Shape::e_circle
               ? static_cast<const b2CircleShape&>(shape).m_p
               : static_cast<const b2PolygonShape&>(shape).m_centroid;
  };
  auto inside = [&](const b2Shape& shape, const b2Transform& xf, b2Vec2 worldPoint) {
    const b2Vec2 local = b2MulT(xf, worldPoint);
    if (shape.GetType() == b2Shape::e_polygon)
      return deepInside(static_cast<const b2PolygonShape&>(shape), local);
    if (shape.GetType() != b2Shape::e_circle) return false;
    const auto& circle = static_cast<const b2CircleShape&>(shape);
    const float reach = circle.m_radius - kInside;
    return reach > 0 && b2DistanceSquared(local, circle.m_p) < reach * reach;
  };
  return inside(a, xfA, b2Mul(xfB, centre(b))) || inside(b, xfB, b2Mul(xfA, centre(a)));
}

}  // namespace

int DynamicTriggers::track(b2Fixture& fixture, const b2Body& carrier) {
  IRONWAKE_CHECK_MSG(fixture.IsSensor() && carrier.GetType() == b2_dynamicBody,
                     "only triggers of dynamic bodies ride outside the broad phase");
  const int number = members_.take();
  members_[number] = {&fixture, &carrier};
  ++live_;
  return number;
}

void DynamicTriggers::untrack(int number) {
  members_[number] = {};
  members_.giveBack(number);
  --live_;
}

void DynamicTriggers::end(const Collider2D& collider, std::vector<ContactPair>& touching) {
  IRONWAKE_CHECK_MSG(!changesWaiting_, "the changes of a find are told before anything ends");
  const auto first = static_cast<std::ptrdiff_t>(touching.size());
  const std::uint64_t serial = collider.serial();
  auto drop = [&](Touch& t) {
    if (t.gone) return;
    t.gone = true;
    touching.push_back(t.pair);
  };
  // As the pair's a, the keys that begin with its serial; as its b, those in bySecond_.
  auto at = std::lower_bound(touching_.begin(), touching_.end(), serial << 32,
                             [](const Touch& t, std::uint64_t k) { return t.pair.key < k; });
  for (; at != touching_.end() && at->pair.key >> 32 == serial; ++at) drop(*at);
  if (!indexed_) indexBySecond();
  auto second = std::lower_bound(bySecond_.begin(), bySecond_.end(), serial,
                                 [&](std::uint32_t i, std::uint64_t s) { return secondOf(i) < s; });
  for (; second != bySecond_.end() && secondOf(*second) == serial; ++second)
    drop(touching_[*second]);
  std::sort(touching.begin() + first, touching.end(),
            [](const ContactPair& x, const ContactPair& y) { return x.key < y.key; });
}

std::uint32_t DynamicTriggers::partnerLayers() const {
  std::uint32_t layers = 0;
  for (const Member& m : members_.all())
    if (m.fixture) layers |= matrix_.partnersOf(layerOf(*m.fixture));
  return layers;
}

void DynamicTriggers::overlapping(const b2AABB& box, std::vector<int>& out) const {
  for (std::size_t i = 0; i < members_.all().size(); ++i) {
    const Member& m = members_.all()[i];
    if (!m.fixture) continue;
    b2AABB bounds;
    m.fixture->GetShape()->ComputeAABB(&bounds, m.carrier->GetTransform(), 0);
    if (b2TestOverlap(bounds, box)) out.push_back(static_cast<int>(i));
  }
}

void DynamicTriggers::add(b2Fixture& fixture, const b2Body& body, bool member) {
  Entry e;
  fixture.GetShape()->ComputeAABB(&e.box, body.GetTransform(), 0);
  e.box.lowerBound -= b2Vec2(kMargin, kMargin);
  e.box.upperBound += b2Vec2(kMargin, kMargin);
  e.fixture = &fixture;
  e.body = &body;
  e.transform = &body.GetTransform();
  e.member = member;
  entries_.push_back(e);
}

void DynamicTriggers::test(const Entry& x, const Entry& y) {
  // Box2D pairs no two fixtures of one body, and sees layers as the matrix says.
  if (x.body == y.body || !b2TestOverlap(x.box, y.box) ||
      !matrix_.collides(layerOf(*x.fixture), layerOf(*y.fixture)))
    return;
  const Entry& member = x.member ? x : y;
  const Entry& other = x.member ? y : x;
  const b2Shape& shape = *member.fixture->GetShape();
  const b2Shape& otherShape = *other.fixture->GetShape();
  if (!surelyOverlap(shape, *member.transform, otherShape, *other.transform) &&
      !b2TestOverlap(&shape, 0, &otherShape, 0, *member.transform, *other.transform))
    return;
  found_.push_back({pairOf(*member.fixture, *other.fixture)});
}

void DynamicTriggers::find(const std::vector<b2Fixture*>& partners) {
  IRONWAKE_CHECK_MSG(!changesWaiting_, "the changes of the last find were told");
  entries_.clear();
  found_.clear();
  if (live_ > 0) {
    for (const Member& m : members_.all())
      if (m.fixture) add(*m.fixture, *m.carrier, true);
    for (b2Fixture* f : partners) add(*f, *f->GetBody(), false);
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
      return x.box.lowerBound.x < y.box.lowerBound.x;
    });
    for (std::size_t i = 0; i < entries_.size(); ++i)
      for (std::size_t j = i + 1;
           j < entries_.size() && entries_[j].box.lowerBound.x <= entries_[i].box.upperBound.x; ++j)
        if (entries_[i].member || entries_[j].member) test(entries_[i], entries_[j]);
  }
  // Each pair is found once, from the entry that comes first along x.
  std::sort(found_.begin(), found_.end(),
            [](const Touch& x, const Touch& y) { return x.pair.key < y.pair.key; });
  touching_.swap(found_);
  indexed_ = false;
  changesWaiting_ = true;
}

// Made in a frame that removes much of a crowd, whose serials lie close together: then by a
// counting sort, else by a comparison sort.
void DynamicTriggers::indexBySecond() {
  indexed_ = true;
  const std::size_t n = touching_.size();
  bySecond_.resize(n);
  if (n == 0) return;
  std::uint32_t low = secondOf(0), high = low;
  for (std::size_t i = 0; i < n; ++i) {
    low = std::min(low, secondOf(i));
    high = std::max(high, secondOf(i));
  }
  if (std::size_t{high - low} > 4 * n + 1024) {
    for (std::size_t i = 0; i < n; ++i) bySecond_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(bySecond_.begin(), bySecond_.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return secondOf(x) < secondOf(y); });
    return;
  }
  starts_.assign(std::size_t{high - low} + 1, 0);
  for (std::size_t i = 0; i < n; ++i) ++starts_[secondOf(i) - low];
  std::uint32_t sum = 0;
  for (std::uint32_t& start : starts_) sum += std::exchange(start, sum);
  for (std::size_t i = 0; i < n; ++i)
    bySecond_[starts_[secondOf(i) - low]++] = static_cast<std::uint32_t>(i);
}

}  // namespace engine
