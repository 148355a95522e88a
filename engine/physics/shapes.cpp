// Shapes: Box2D fixtures built from collider fields and node scales, in the frame of the body
// they belong to, and rebuilt when those change.
#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

// The placement of `node` below `top` (its body's node), from the local placements in between:
// unchanged bit for bit while only `top` or its ancestors move.
Placement placementBelow(const GameObject& node, const GameObject& top);

// Most colliders sit on their body's own node, or on a top-level node of their own: every step
// compares hundreds of them, so those cases skip the calls.
inline Placement relativePlacement(const GameObject& node, const GameObject& top) {
  return &node == &top ? Placement{} : placementBelow(node, top);
}
inline Vec3 scaleOf(const GameObject& node) {
  return node.parent() ? node.lossyScale() : node.localScale();
}

Placement placementBelow(const GameObject& node, const GameObject& top) {
  if (&node == &top) return {};
  const Vec3 p = node.localPosition();
  const float degrees = node.localEulerAngles().z;
  const GameObject* parent = node.parent();
  if (!parent || parent == &top) return {p.x, p.y, degrees};
  const Placement up = placementBelow(*parent, top);
  const float r = up.degrees * kDegreesToRadians, cs = std::cos(r), sn = std::sin(r);
  return {up.x + cs * p.x - sn * p.y, up.y + sn * p.x + cs * p.y, up.degrees + degrees};
}

bool sameSource(const ColliderRecord& record, const GameObject& node, const GameObject& bodyNode) {
  const Collider2D& c = *record.collider;
  const ShapeSource& s = record.source;
  if (c.isTrigger != s.isTrigger || !(c.offset == s.offset) || node.parent() != s.parent)
    return false;
  switch (record.kind) {
    case ShapeKind::Box:
      if (!(static_cast<const BoxCollider2D&>(c).size == s.size)) return false;
      break;
    case ShapeKind::Circle:
      if (static_cast<const CircleCollider2D&>(c).radius != s.radius) return false;
      break;
    case ShapeKind::Polygon:
      if (static_cast<const PolygonCollider2D&>(c).points != s.points) return false;
      break;
    case ShapeKind::None:
      break;
  }
  return scaleOf(node) == s.scale && relativePlacement(node, bodyNode) == s.relative;
}

void captureSource(ColliderRecord& record, const GameObject& bodyNode) {
  const Collider2D& c = *record.collider;
  ShapeSource& s = record.source;
  const GameObject& node = c.object();
  s.isTrigger = c.isTrigger;
  s.offset = c.offset;
  switch (record.kind) {
    case ShapeKind::Box:
      s.size = static_cast<const BoxCollider2D&>(c).size;
      break;
    case ShapeKind::Circle:
      s.radius = static_cast<const CircleCollider2D&>(c).radius;
      break;
    case ShapeKind::Polygon:
      s.points = static_cast<const PolygonCollider2D&>(c).points;
      break;
    case ShapeKind::None:
      break;
  }
  s.scale = node.lossyScale();
  s.parent = node.parent();
  s.relative = placementBelow(node, bodyNode);
}

// Box2D welds outline points closer than half its linear slop and, left with fewer than three
// or with no area, silently makes a 1 × 1 box instead. Such an outline gets no shape at all.
bool hasArea(const b2Vec2* points, int count) {
  constexpr float kWeld = 0.5f * b2_linearSlop;
  b2Vec2 kept[b2_maxPolygonVertices];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    bool distinct = true;
    for (int j = 0; j < n && distinct; ++j)
      distinct = b2DistanceSquared(points[i], kept[j]) > kWeld * kWeld;
    if (distinct) kept[n++] = points[i];
  }
  float twiceArea = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        twiceArea = std::max(twiceArea, std::abs(b2Cross(kept[j] - kept[i], kept[k] - kept[i])));
  return 0.5f * twiceArea > b2_linearSlop * b2_linearSlop;
}

struct ShapeStore {
  b2PolygonShape polygon;
  b2CircleShape circle;
};

const b2Shape* polygonOf(const b2Vec2* points, int count, ShapeStore& store) {
  if (!hasArea(points, count)) return nullptr;
  store.polygon.Set(points, count);
  return &store.polygon;
}

// The collider's outline in its body's frame: through its node's placement and scale to the
// world, then into the frame of the body's node (placement without scale, as Box2D has it).
const b2Shape* makeShape(const Collider2D& c, ShapeKind kind, const GameObject& bodyNode,
                         ShapeStore& store) {
  const GameObject& node = c.object();
  const Placement body = placementOf(bodyNode);
  const float r = -body.degrees * kDegreesToRadians, cs = std::cos(r), sn = std::sin(r);
  auto toBody = [&](Vec2 local) {
    const Vec3 w = node.transformPoint({local.x, local.y, 0});
    const float dx = w.x - body.x, dy = w.y - body.y;
    return b2Vec2(cs * dx - sn * dy, sn * dx + cs * dy);
  };
  switch (kind) {
    case ShapeKind::Circle: {
      const Vec3 s = node.lossyScale();
      const float radius =
          static_cast<const CircleCollider2D&>(c).radius * std::max(std::abs(s.x), std::abs(s.y));
      if (!(radius > 0)) return nullptr;
      store.circle.m_p = toBody(c.offset);
      store.circle.m_radius = radius;
      return &store.circle;
    }
    case ShapeKind::Box: {
      const Vec2 half = static_cast<const BoxCollider2D&>(c).size * 0.5f;
      const b2Vec2 corners[4] = {
          toBody(c.offset + Vec2{-half.x, -half.y}), toBody(c.offset + Vec2{half.x, -half.y}),
          toBody(c.offset + Vec2{half.x, half.y}), toBody(c.offset + Vec2{-half.x, half.y})};
      return polygonOf(corners, 4, store);
    }
    case ShapeKind::Polygon: {
      const auto& outline = static_cast<const PolygonCollider2D&>(c).points;
      if (outline.size() < 3 || outline.size() > b2_maxPolygonVertices) return nullptr;
      b2Vec2 points[b2_maxPolygonVertices];
      const int count = static_cast<int>(outline.size());
      for (int i = 0; i < count; ++i)
        points[i] = toBody(c.offset + outline[static_cast<std::size_t>(i)]);
      return polygonOf(points, count, store);
    }
    case ShapeKind::None:
      break;
  }
  return nullptr;
}

}  // namespace

ShapeKind shapeKindOf(const Collider2D& collider) {
  if (dynamic_cast<const BoxCollider2D*>(&collider)) return ShapeKind::Box;
  if (dynamic_cast<const CircleCollider2D*>(&collider)) return ShapeKind::Circle;
  if (dynamic_cast<const PolygonCollider2D*>(&collider)) return ShapeKind::Polygon;
  return ShapeKind::None;
}

bool PhysicsWorld::buildFixture(ColliderRecord& record, BodyRecord* owner) {
  Collider2D& c = *record.collider;
  GameObject& node = c.object();
  const GameObject& bodyNode = owner ? *owner->object : node;
  captureSource(record, bodyNode);
  record.layer = node.layer();
  ShapeStore store;
  const b2Shape* shape = makeShape(c, record.kind, bodyNode, store);
  if (!shape) return false;
  if (!owner) owner = &bodies_[static_cast<std::size_t>(colliderBodyFor(node))];
  b2FixtureDef def;
  def.shape = shape;
  def.density = 1;  // the body's mass is spread by area (see applyMass)
  def.isSensor = c.isTrigger;
  def.filter = filterOf(record.layer);
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
  // A trigger of a dynamic body rides on the body's body of triggers, out of Box2D's pairs.
  const bool rides = c.isTrigger && owner->body->GetType() == b2_dynamicBody;
  b2Body& holder = rides ? triggerBodyOf(*owner) : *owner->body;
  record.fixture = holder.CreateFixture(&def);
  record.built = ++fixturesBuilt_;
  record.bodyNode = owner->object;
  if (rides) record.triggerMember = triggers_.track(*record.fixture, *owner->body);
  trackKinematic(record);
  owner->massStale = true;
  // New contacts are looked for only around bodies that are awake.
  if (owner->body->GetType() != b2_staticBody) owner->body->SetAwake(true);
  return true;
}

void PhysicsWorld::refreshColliders() {
  for (ColliderRecord& record : colliders_) {
    if (!record.attached) continue;
    const GameObject& node = record.collider->object();
    const GameObject& bodyNode = record.fixture ? *record.bodyNode : node;
    if (!sameSource(record, node, bodyNode)) {
      detach(record, true);
      continue;
    }
    const int layer = node.layer();
    if (record.fixture && layer != record.layer) {
      record.layer = layer;
      record.fixture->SetFilterData(filterOf(layer));
      if (record.kinematicProxy >= 0) kinematic_.relayer(record.kinematicProxy, layer);
    }
  }
  attachPending();
}

}  // namespace engine
