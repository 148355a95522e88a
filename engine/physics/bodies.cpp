// Bodies: Rigidbody2D fields handed to Box2D, node placements into the bodies before a step and
// the placements Box2D worked out back into the nodes after it.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

constexpr float kRadiansToDegrees = 1.0f / kDegreesToRadians;

b2BodyType box2dType(BodyType type) {
  switch (type) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      break;
  }
  return b2_staticBody;
}

}  // namespace

Placement nestedPlacementOf(const GameObject& node) {
  const Vec3 p = node.position();
  return {p.x, p.y, node.eulerAngles().z};
}

void placeNestedNode(GameObject& node, float x, float y, float degrees) {
  const Vec3 angles = node.localEulerAngles();
  node.setPosition({x, y, node.position().z});
  node.setEulerAngles({angles.x, angles.y, degrees});
}

void PhysicsWorld::createBody(BodyRecord& record, int index) {
  b2BodyDef def;
  const Placement at = placementOf(*record.object);
  def.position.Set(at.x, at.y);
  def.angle = at.degrees * kDegreesToRadians;
  def.userData.pointer = static_cast<std::uintptr_t>(index);
  if (const Rigidbody2D* rigidbody = record.rigidbody) {
    def.type = box2dType(rigidbody->bodyType);
    def.linearDamping = rigidbody->drag;
    def.angularDamping = rigidbody->angularDrag;
    def.gravityScale = rigidbody->gravityScale;
    def.fixedRotation = (rigidbody->constraints & constraints::FreezeRotation) != 0;
    record.type = rigidbody->bodyType;
    record.mass = rigidbody->mass;
    record.drag = rigidbody->drag;
    record.angularDrag = rigidbody->angularDrag;
    record.gravityScale = rigidbody->gravityScale;
    record.constraints = rigidbody->constraints;
  }
  // A kinematic body joins Box2D's broad phase when it can be paired, a static one is in unless it
  // cannot be (see admitToBroadPhase).
  def.enabled = def.type != b2_kinematicBody;
  record.body = world_.CreateBody(&def);
  record.placement = at;
  record.massStale = true;
}

b2Body& PhysicsWorld::triggerBodyOf(BodyRecord& record) {
  if (!record.triggerBody) {
    b2BodyDef def;
    // Kinematic, so it weighs nothing, and disabled, so that Box2D's broad phase never sees its
    // fixtures; its own placement is never read (the triggers are where their carrier is).
    def.type = b2_kinematicBody;
    def.enabled = false;
    def.userData.pointer = recordIndexOf(*record.body);
    record.triggerBody = world_.CreateBody(&def);
    ++triggerBodies_;
  }
  return *record.triggerBody;
}

void PhysicsWorld::destroyBodies(BodyRecord& record) {
  world_.DestroyBody(record.body);
  record.body = nullptr;
  if (!record.triggerBody) return;
  world_.DestroyBody(record.triggerBody);
  record.triggerBody = nullptr;
  --triggerBodies_;
}

void PhysicsWorld::followNodes() {
  for (BodyRecord& record : bodies_) {
    b2Body* body = record.body;
    if (!body) continue;
    const Placement now = placementOf(*record.object);
    if (now == record.placement) continue;
    record.placement = now;
    // Static means never moving to Box2D, which pairs no static body with a kinematic one and
    // wakes nothing a static body touches. Colliders without a rigid body that game code moves
    // (a rising pickup, the sailing battleship) are therefore carried along as kinematic
    // bodies from their first move on.
    if (!record.rigidbody && body->GetType() == b2_staticBody) changeType(record, b2_kinematicBody);
    body->SetTransform({now.x, now.y}, now.degrees * kDegreesToRadians);
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
    if (body->GetType() != b2_dynamicBody) record.moved = true;
  }
}

void PhysicsWorld::changeType(BodyRecord& record, b2BodyType type) {
  b2Body& body = *record.body;
  // A body that turns dynamic leaves the kinematic pass for Box2D's own contacts.
  if (type == b2_dynamicBody)
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
      forgetContactsOf(recordOf(colliderOf(*f)), true);
  rebuilding_ = true;
  body.SetType(type);
  rebuilding_ = false;
  rehomeTriggers(record);
  retrackKinematic(body);
  record.massStale = true;
}

void PhysicsWorld::rehomeTriggers(BodyRecord& record) {
  b2Body* from = record.body->GetType() == b2_dynamicBody ? record.body : record.triggerBody;
  if (!from) return;
  for (b2Fixture* f = from->GetFixtureList(); f; f = f->GetNext())
    if (f->IsSensor()) rehoming_.push_back(&colliderOf(*f));
  // Made again at once rather than at the next step: their contacts carry over in this one.
  for (Collider2D* collider : rehoming_) {
    ColliderRecord& c = recordOf(*collider);
    detach(c, true);
    c.attached = true;
    buildFixture(c, &record);
  }
  rehoming_.clear();
}

void PhysicsWorld::applyBodyFields() {
  for (BodyRecord& record : bodies_) {
    Rigidbody2D* rigidbody = record.rigidbody;
    if (!rigidbody || !record.body) continue;
    b2Body& body = *record.body;
    bool changed = false;
    if (rigidbody->bodyType != record.type) {
      record.type = rigidbody->bodyType;
      changeType(record, box2dType(record.type));
      changed = true;
    }
    if (rigidbody->drag != record.drag) {
      record.drag = rigidbody->drag;
      body.SetLinearDamping(record.drag);
      changed = true;
    }
    if (rigidbody->angularDrag != record.angularDrag) {
      record.angularDrag = rigidbody->angularDrag;
      body.SetAngularDamping(record.angularDrag);
      changed = true;
    }
    if (rigidbody->gravityScale != record.gravityScale) {
      record.gravityScale = rigidbody->gravityScale;
      body.SetGravityScale(record.gravityScale);
      changed = true;
    }
    if (rigidbody->constraints != record.constraints) {
      record.constraints = rigidbody->constraints;
      const bool fixed = (record.constraints & constraints::FreezeRotation) != 0;
      if (fixed != body.IsFixedRotation()) {
        body.SetFixedRotation(fixed);
        record.massStale = true;
      }
      changed = true;
    }
    if (rigidbody->mass != record.mass) {
      record.mass = rigidbody->mass;
      record.massStale = true;
    }
    if (record.massStale) {
      record.massStale = false;
      applyMass(record);
      changed = true;
    }
    if (rigidbody->velocityPending_) {
      rigidbody->velocityPending_ = false;
      body.SetLinearVelocity({rigidbody->velocity_.x, rigidbody->velocity_.y});
      changed = true;
    }
    // A sleeping body would not notice a new gravity scale or a lock let go.
    if (changed && body.GetType() != b2_staticBody) body.SetAwake(true);
    if (record.constraints & constraints::FreezePosition) {
      record.held = body.GetPosition();
      b2Vec2 v = body.GetLinearVelocity();
      if (record.constraints & constraints::FreezePositionX) v.x = 0;
      if (record.constraints & constraints::FreezePositionY) v.y = 0;
      body.SetLinearVelocity(v);
    }
  }
}

void PhysicsWorld::applyMass(BodyRecord& record) {
  b2Body& body = *record.body;
  if (body.GetType() != b2_dynamicBody) return;
  // The fixtures have density 1, so Box2D's mass data spreads the mass by area; scaling it to
  // the body's mass keeps the centre and scales the inertia alike.
  body.ResetMassData();
  b2MassData data;
  body.GetMassData(&data);
  if (record.triggerBody && record.triggerBody->GetFixtureList()) data = massWithTriggers(record);
  if (data.mass > 0) data.I *= record.mass / data.mass;
  data.mass = record.mass;
  body.SetMassData(&data);
}

// The triggers riding on a body weigh in as they would as its own fixtures: Box2D's
// ResetMassData and GetMassData, step for step, over all of them in the order of its fixture
// list (the latest made first).
b2MassData PhysicsWorld::massWithTriggers(BodyRecord& record) {
  massFixtures_.clear();
  for (b2Body* body : {record.body, record.triggerBody})
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) massFixtures_.push_back(f);
  std::sort(massFixtures_.begin(), massFixtures_.end(), [&](b2Fixture* x, b2Fixture* y) {
    return recordOf(colliderOf(*x)).built > recordOf(colliderOf(*y)).built;
  });
  float mass = 0, inertia = 0;
  b2Vec2 center = b2Vec2_zero;
  for (const b2Fixture* f : massFixtures_) {
    if (f->GetDensity() == 0) continue;
    b2MassData m;
    f->GetMassData(&m);
    mass += m.mass;
    center += m.mass * m.center;
    inertia += m.I;
  }
  if (mass > 0) center *= 1.0f / mass;
  if (inertia > 0 && !record.body->IsFixedRotation())
    inertia -= mass * b2Dot(center, center);
  else
    inertia = 0;
  b2MassData data;
  data.mass = mass;
  data.center = center;
  data.I = inertia + mass * b2Dot(center, center);
  return data;
}

// Box2D pairs kinematic and static bodies only with dynamic ones, yet looks for partners for each
// kinematic fixture that leaves its box in the broad phase, and for every fixture that joins it:
// a crowd of torpedoes leaving their boxes in the same frames would wade through each other
// there, only to be turned away pair by pair. And a large static trigger (the water) in Box2D's
// tree puts every small body near it into the tree's big boxes, where every query looks. Kept
// out, such bodies cost Box2D nothing, and the kinematic pass (which tracks every fixture of
// kinematic and static bodies) still gives them their contacts with each other, and the circle
// query.
//
// A kinematic body is in Box2D's broad phase while it moves by a velocity (Box2D moves only the
// bodies in it) or has a fixture within reach of a dynamic body's fixture on a layer its own
// meets. The reach is where that fixture may get to in the coming step, with room to spare: its
// bounds now grown by kReachSteps steps of its speed (and of its turn, at its far end) and by
// kReachMargin. A body let in before the step has its contacts found by Box2D at the start of
// that step, so they begin no later than they would have with the body in all along, and a fast
// body's sweep (Box2D's time of impact) meets everything in its way. A static body, which never
// moves, is in from its start while a layer its own meets holds a dynamic body's fixture
// anywhere, so that Box2D sees the scenery as it always did.
namespace {

constexpr float kReachSteps = 4;  // as Box2D's b2_aabbMultiplier looks ahead
constexpr float kReachMargin = 2 * b2_aabbExtension;

b2AABB reachOf(const b2Fixture& fixture, float seconds) {
  const b2Body& body = *fixture.GetBody();
  b2AABB box;
  fixture.GetShape()->ComputeAABB(&box, body.GetTransform(), 0);
  const float arm = (box.GetCenter() - body.GetWorldCenter()).Length() + box.GetExtents().Length();
  const float speed = body.GetLinearVelocity().Length() + std::abs(body.GetAngularVelocity()) * arm;
  const float margin = kReachSteps * speed * seconds + kReachMargin;
  box.lowerBound -= b2Vec2(margin, margin);
  box.upperBound += b2Vec2(margin, margin);
  return box;
}

}  // namespace

void PhysicsWorld::admitToBroadPhase(float seconds) {
  std::uint32_t dynamicLayers = 0;
  for (const BodyRecord& record : bodies_)
    if (record.body && record.body->GetType() == b2_dynamicBody)
      for (const b2Fixture* f = record.body->GetFixtureList(); f; f = f->GetNext())
        dynamicLayers |= 1u << layerOf(*f);
  // The reach of each layer's dynamic fixtures together, worked out when a kinematic body first
  // needs it.
  std::array<b2AABB, CollisionMatrix::kLayers> reach;
  bool reachKnown = false;
  auto reachOfLayer = [&](int layer) -> const b2AABB& {
    if (!reachKnown) {
      reachKnown = true;
      std::uint32_t seen = 0;
      for (const BodyRecord& record : bodies_) {
        if (!record.body || record.body->GetType() != b2_dynamicBody) continue;
        for (const b2Fixture* f = record.body->GetFixtureList(); f; f = f->GetNext()) {
          const int l = layerOf(*f);
          const b2AABB box = reachOf(*f, seconds);
          b2AABB& layerReach = reach[static_cast<std::size_t>(l)];
          if (seen & (1u << l))
            layerReach.Combine(box);
          else
            layerReach = box;
          seen |= 1u << l;
        }
      }
    }
    return reach[static_cast<std::size_t>(layer)];
  };
  for (const BodyRecord& record : bodies_) {
    b2Body* body = record.body;
    if (!body || body->GetType() == b2_dynamicBody) continue;
    const bool kinematic = body->GetType() == b2_kinematicBody;
    bool admit =
        kinematic && (body->GetLinearVelocity() != b2Vec2_zero || body->GetAngularVelocity() != 0);
    for (const b2Fixture* f = body->GetFixtureList(); f && !admit; f = f->GetNext()) {
      const ColliderRecord& c = recordOf(colliderOf(*f));
      const std::uint32_t partners = matrix_.partnersOf(c.layer) & dynamicLayers;
      if (!kinematic) {
        admit = partners != 0;
        continue;
      }
      const b2AABB& bounds = kinematic_.boundsOf(c.kinematicProxy);
      for (std::uint32_t layers = partners; layers && !admit; layers &= layers - 1)
        admit = b2TestOverlap(bounds, reachOfLayer(std::countr_zero(layers)));
    }
    if (admit != body->IsEnabled()) body->SetEnabled(admit);
  }
}

void PhysicsWorld::writeBackToNodes() {
  for (BodyRecord& record : bodies_) {
    b2Body* body = record.body;
    if (!body || body->GetType() == b2_staticBody) continue;
    if (body->GetType() == b2_kinematicBody && body->GetLinearVelocity() == b2Vec2_zero &&
        body->GetAngularVelocity() == 0)
      continue;  // moved only by its node, which is already there
    b2Vec2 p = body->GetPosition();
    if (Rigidbody2D* rigidbody = record.rigidbody) {
      if (record.constraints & constraints::FreezePosition) {
        b2Vec2 v = body->GetLinearVelocity();
        if (record.constraints & constraints::FreezePositionX) {
          p.x = record.held.x;
          v.x = 0;
        }
        if (record.constraints & constraints::FreezePositionY) {
          p.y = record.held.y;
          v.y = 0;
        }
        if (p != body->GetPosition()) body->SetTransform(p, body->GetAngle());
        body->SetLinearVelocity(v);
      }
      const b2Vec2 v = body->GetLinearVelocity();
      rigidbody->velocity_ = {v.x, v.y};
    }
    if (!body->IsAwake()) continue;
    placeNode(*record.object, p.x, p.y, body->GetAngle() * kRadiansToDegrees);
    // Read back rather than trust the numbers written: a child's placement goes through its
    // parent and need not come back bit for bit, and only game code's moves should count.
    record.placement = placementOf(*record.object);
  }
}

}  // namespace engine
