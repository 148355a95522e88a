// The physics world: the step in its order, the circle query, and the records that follow the
// components as they become live and stop being live.
#include "engine/physics/physics.h"

#include <algorithm>
#include <cassert>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world.h"

namespace engine {

namespace {
constexpr float kDefaultGravityY = -9.81f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
}  // namespace

// --- Physics -----------------------------------------------------------------------------------

Physics::Physics(Runtime&) : world_(std::make_unique<PhysicsWorld>()) {}
Physics::~Physics() = default;

Vec2 Physics::gravity() const {
  const b2Vec2 g = world_->world.GetGravity();
  return {g.x, g.y};
}

void Physics::setGravity(Vec2 g) {
  world_->world.SetGravity({g.x, g.y});
  // Box2D leaves resting bodies asleep when gravity turns; they should feel it.
  for (b2Body* body = world_->world.GetBodyList(); body; body = body->GetNext())
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

const CollisionMatrix& Physics::collisionMatrix() const {
  return world_->matrix;
}

void Physics::setLayersCollide(int a, int b, bool collide) {
  world_->matrix.set(a, b, collide);
  for (b2Body* body = world_->world.GetBodyList(); body; body = body->GetNext())
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

void Physics::step(float seconds) {
  world_->step(seconds);
}

void Physics::clear() {
  world_ = std::make_unique<PhysicsWorld>();
}

void Physics::overlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& out) {
  world_->overlapCircle(center, radius, out);
}

std::vector<Collider2D*> Physics::overlapCircle(Vec2 center, float radius) {
  std::vector<Collider2D*> out;
  world_->overlapCircle(center, radius, out);
  return out;
}

std::size_t Physics::bodyCount() const {
  return static_cast<std::size_t>(world_->world.GetBodyCount());
}

void Physics::rigidbodyEnabled(Rigidbody2D& body) {
  world_->addBody(body);
}
void Physics::rigidbodyDisabled(Rigidbody2D& body) {
  world_->removeBody(body);
}
void Physics::colliderEnabled(Collider2D& collider) {
  world_->addCollider(collider);
}
void Physics::colliderDisabled(Collider2D& collider) {
  world_->removeCollider(collider);
}

// --- The step ----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : world(b2Vec2(0.0f, kDefaultGravityY)) {
  world.SetContactListener(this);
  world.SetContactFilter(this);
}

// Box2D's world goes first and calls nobody on the way out.
PhysicsWorld::~PhysicsWorld() = default;

// Box2D's callbacks only collect contacts; they are told once Box2D is done, the kinematic
// pass has added its own and the nodes show where the bodies went.
void PhysicsWorld::step(float seconds) {
  attachPending();
  refreshColliders();
  followNodes();
  applyBodyFields();
  wakeCarried();
  world.Step(seconds, kVelocityIterations, kPositionIterations);
  findKinematicContacts();
  settleCarried();
  writeBackToNodes();
  deliver();
}

namespace {

class CircleQuery final : public b2QueryCallback {
 public:
  CircleQuery(Vec2 center, float radius, std::vector<Collider2D*>& out)
      : transform_(b2Vec2(center.x, center.y), b2Rot(0.0f)), out_(out) {
    circle_.m_radius = radius;
  }
  b2AABB bounds() const {
    const b2Vec2 r(circle_.m_radius, circle_.m_radius);
    return {transform_.p - r, transform_.p + r};
  }
  bool ReportFixture(b2Fixture* fixture) override {
    if (b2TestOverlap(&circle_, 0, fixture->GetShape(), 0, transform_,
                      fixture->GetBody()->GetTransform()))
      out_.push_back(&colliderOf(*fixture));
    return true;
  }

 private:
  b2CircleShape circle_;
  b2Transform transform_;
  std::vector<Collider2D*>& out_;
};

}  // namespace

void PhysicsWorld::overlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& out) {
  out.clear();
  if (!(radius >= 0)) return;
  // Game code asks where things are now: colliders made this frame count, and so do the moves
  // made since the last step.
  attachPending();
  refreshColliders();
  followNodes();
  CircleQuery query(center, radius, out);
  world.QueryAABB(&query, query.bounds());
  std::sort(out.begin(), out.end(),
            [](const Collider2D* a, const Collider2D* b) { return a->serial() < b->serial(); });
}

// --- Records -----------------------------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody2D& rigidbody) {
  BodyRecord record;
  record.object = &rigidbody.object();
  record.rigidbody = &rigidbody;
  rigidbody.physicsIndex_ = static_cast<int>(bodies.size());
  bodies.push_back(record);
  attachWaiting = true;
}

void PhysicsWorld::removeBody(Rigidbody2D& rigidbody) {
  const int index = rigidbody.physicsIndex_;
  rigidbody.physicsIndex_ = -1;
  // A record of a world since cleared is not ours to take down.
  if (index < 0 || index >= static_cast<int>(bodies.size()) ||
      bodies[static_cast<std::size_t>(index)].rigidbody != &rigidbody)
    return;
  BodyRecord& record = bodies[static_cast<std::size_t>(index)];
  if (record.body) {
    // The colliders stay live: they move to another body at the next step, and their contacts
    // are carried over to it.
    for (b2Fixture* f = record.body->GetFixtureList(); f; f = f->GetNext()) {
      Collider2D& collider = colliderOf(*f);
      ColliderRecord& c = recordOf(collider);
      forgetContactsOf(collider, true);
      untrackStill(c);
      c.fixture = nullptr;
      c.attached = false;
      attachWaiting = true;
    }
    carrying = true;
    world.DestroyBody(record.body);
    carrying = false;
    record.body = nullptr;
  }
  eraseBodyRecord(index);
}

void PhysicsWorld::addCollider(Collider2D& collider) {
  ColliderRecord record;
  record.collider = &collider;
  record.kind = shapeKindOf(collider);
  collider.physicsIndex_ = static_cast<int>(colliders.size());
  colliders.push_back(std::move(record));
  attachWaiting = true;
}

void PhysicsWorld::removeCollider(Collider2D& collider) {
  const int index = collider.physicsIndex_;
  if (index < 0 || index >= static_cast<int>(colliders.size()) ||
      colliders[static_cast<std::size_t>(index)].collider != &collider) {
    collider.physicsIndex_ = -1;
    return;
  }
  forgetContactsOf(collider, false);
  detach(colliders[static_cast<std::size_t>(index)], false);
  collider.physicsIndex_ = -1;
  if (index + 1 != static_cast<int>(colliders.size())) {
    colliders[static_cast<std::size_t>(index)] = std::move(colliders.back());
    colliders[static_cast<std::size_t>(index)].collider->physicsIndex_ = index;
  }
  colliders.pop_back();
  // Its ends reach the other side now, while this collider still exists to be named.
  deliver();
}

void PhysicsWorld::eraseBodyRecord(int index) {
  const auto slot = static_cast<std::size_t>(index);
  if (slot + 1 != bodies.size()) {
    bodies[slot] = bodies.back();
    BodyRecord& moved = bodies[slot];
    if (moved.body) moved.body->GetUserData().pointer = slot;
    if (moved.rigidbody) moved.rigidbody->physicsIndex_ = index;
  }
  bodies.pop_back();
}

int PhysicsWorld::nearestBody(const GameObject& node) const {
  for (const GameObject* o = &node; o; o = o->parent())
    for (const auto& component : o->components())
      if (auto* rigidbody = dynamic_cast<const Rigidbody2D*>(component.get());
          rigidbody && rigidbody->physicsIndex_ >= 0)
        return rigidbody->physicsIndex_;
  return -1;
}

int PhysicsWorld::colliderBodyFor(GameObject& node) {
  for (const auto& component : node.components()) {
    auto* collider = dynamic_cast<const Collider2D*>(component.get());
    if (!collider || collider->physicsIndex_ < 0) continue;
    const ColliderRecord& c = recordOf(*collider);
    if (!c.fixture) continue;
    const auto index = static_cast<int>(recordIndexOf(*c.fixture->GetBody()));
    const BodyRecord& owner = bodies[static_cast<std::size_t>(index)];
    if (!owner.rigidbody && owner.object == &node) return index;
  }
  const int index = static_cast<int>(bodies.size());
  BodyRecord record;
  record.object = &node;
  bodies.push_back(record);
  createBody(bodies.back(), index);
  return index;
}

void PhysicsWorld::attachPending() {
  if (!attachWaiting) return;
  attachWaiting = false;
  // Bodies first, so that each collider finds the body it belongs to.
  newBodies.clear();
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (!bodies[i].body) {
      createBody(bodies[i], static_cast<int>(i));
      newBodies.push_back(bodies[i].rigidbody);
    }
  // A body added at run time takes over the colliders below it that belonged elsewhere (the
  // defeated battleship's colliders leave their static body for its new sinking one).
  for (Rigidbody2D* rigidbody : newBodies) {
    walk.assign(1, &rigidbody->object());
    while (!walk.empty()) {
      GameObject* node = walk.back();
      walk.pop_back();
      for (const auto& component : node->components()) {
        auto* collider = dynamic_cast<Collider2D*>(component.get());
        if (!collider || collider->physicsIndex_ < 0) continue;
        ColliderRecord& c = recordOf(*collider);
        // (Re-read the index each time: taking a fixture down may renumber the records.)
        const int index = rigidbody->physicsIndex_;
        if (c.fixture && nearestBody(*node) == index &&
            static_cast<int>(recordIndexOf(*c.fixture->GetBody())) != index)
          detach(c, true);
      }
      for (GameObject* child : node->children()) walk.push_back(child);
    }
  }
  for (std::size_t i = 0; i < colliders.size(); ++i)
    if (!colliders[i].attached) attach(colliders[i]);
}

void PhysicsWorld::attach(ColliderRecord& record) {
  const int owner = nearestBody(record.collider->object());
  record.attached = true;
  buildFixture(record, owner >= 0 ? &bodies[static_cast<std::size_t>(owner)] : nullptr);
}

void PhysicsWorld::detach(ColliderRecord& record, bool carry) {
  record.attached = false;
  attachWaiting = true;
  b2Fixture* fixture = record.fixture;
  if (!fixture) return;
  record.fixture = nullptr;
  b2Body* body = fixture->GetBody();
  const auto owner = static_cast<int>(recordIndexOf(*body));
  forgetContactsOf(*record.collider, carry);
  untrackStill(record);
  carrying = carry;
  body->DestroyFixture(fixture);
  carrying = false;
  BodyRecord& ownerRecord = bodies[static_cast<std::size_t>(owner)];
  ownerRecord.massStale = true;
  if (!ownerRecord.rigidbody && !body->GetFixtureList()) {
    world.DestroyBody(body);
    eraseBodyRecord(owner);
  }
}

}  // namespace engine
