// The physics world: the step in its order, the circle query, and the records that follow the
// components as they become live and stop being live.
#include "engine/physics/physics.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world.h"

namespace engine {

namespace {
constexpr float kDefaultGravityY = -9.81f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr std::size_t kEventsReserved = 8192;  // 460 KB of address space, touched only as used
}  // namespace

// --- Physics -----------------------------------------------------------------------------------

Physics::Physics(Runtime&) : world_(std::make_unique<PhysicsWorld>()) {}
Physics::~Physics() = default;

Vec2 Physics::gravity() const {
  return world_->gravity();
}

void Physics::setGravity(Vec2 g) {
  world_->setGravity(g);
}

const CollisionMatrix& Physics::collisionMatrix() const {
  return world_->collisionMatrix();
}

void Physics::setLayersCollide(int a, int b, bool collide) {
  world_->setLayersCollide(a, b, collide);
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
  return world_->bodyCount();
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

PhysicsWorld::PhysicsWorld() : world_(b2Vec2(0.0f, kDefaultGravityY)) {
  world_.SetContactListener(this);
  world_.SetContactFilter(this);
  // A crowd's first step begins thousands of contacts at once: a list grown to them by doubling
  // copies itself over and over into fresh memory, in the frame that can least afford it.
  events_.reserve(kEventsReserved);
}

// Box2D's world goes first and calls nobody on the way out.
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::gravity() const {
  const b2Vec2 g = world_.GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 g) {
  world_.SetGravity({g.x, g.y});
  // Box2D leaves resting bodies asleep when gravity turns; they should feel it.
  for (b2Body* body = world_.GetBodyList(); body; body = body->GetNext())
    if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
  matrix_.set(a, b, collide);
  for (b2Body* body = world_.GetBodyList(); body; body = body->GetNext())
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

std::size_t PhysicsWorld::bodyCount() const {
  return static_cast<std::size_t>(world_.GetBodyCount() - triggerBodies_);
}

// Box2D's callbacks only collect contacts; they are told once Box2D is done, the kinematic
// pass has added its own and the nodes show where the bodies went. The kinematic pass follows
// the bodies placed by their nodes before the step, so that the bodies near a dynamic one can be
// let into Box2D's broad phase in time, and those moved by a velocity after it. The triggers on
// dynamic bodies are tested where Box2D would have tested them, as the step starts, and their
// contacts told after Box2D's own.
void PhysicsWorld::step(float seconds) {
  attachPending();
  refreshColliders();
  followNodes();
  applyBodyFields();
  followMovedBodies();
  admitToBroadPhase(seconds);
  wakeInterrupted();
  findTriggerContacts();
  world_.Step(seconds, kVelocityIterations, kPositionIterations);
  queueTriggerContacts();
  findKinematicContacts();
  settleInterrupted();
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
  // `at`: where the fixture's shape is (its body's transform, or its carrier's for a trigger
  // riding on a dynamic body).
  void test(const b2Fixture& fixture, const b2Transform& at) {
    if (b2TestOverlap(&circle_, 0, fixture.GetShape(), 0, transform_, at))
      out_.push_back(&colliderOf(fixture));
  }
  bool ReportFixture(b2Fixture* fixture) override {
    test(*fixture, fixture->GetBody()->GetTransform());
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
  followMovedBodies();
  CircleQuery query(center, radius, out);
  world_.QueryAABB(&query, query.bounds());
  // The bodies kept out of Box2D's broad phase are found in the kinematic pass's trees.
  nearby_.clear();
  kinematic_.overlapping(query.bounds(), nearby_);
  for (const b2Fixture* fixture : nearby_)
    if (!fixture->GetBody()->IsEnabled()) query.test(*fixture, fixture->GetBody()->GetTransform());
  // And so are the triggers riding on dynamic bodies.
  nearbyTriggers_.clear();
  triggers_.overlapping(query.bounds(), nearbyTriggers_);
  for (int member : nearbyTriggers_)
    query.test(triggers_.fixtureOf(member), triggers_.transformOf(member));
  std::sort(out.begin(), out.end(),
            [](const Collider2D* a, const Collider2D* b) { return a->serial() < b->serial(); });
}

// --- Records -----------------------------------------------------------------------------------

void PhysicsWorld::addBody(Rigidbody2D& rigidbody) {
  BodyRecord record;
  record.object = &rigidbody.object();
  record.rigidbody = &rigidbody;
  rigidbody.physicsIndex_ = static_cast<int>(bodies_.size());
  bodies_.push_back(record);
  attachWaiting_ = true;
}

void PhysicsWorld::removeBody(Rigidbody2D& rigidbody) {
  const int index = rigidbody.physicsIndex_;
  rigidbody.physicsIndex_ = -1;
  // A record of a world since cleared is not ours to take down.
  if (index < 0 || index >= static_cast<int>(bodies_.size()) ||
      bodies_[static_cast<std::size_t>(index)].rigidbody != &rigidbody)
    return;
  BodyRecord& record = bodies_[static_cast<std::size_t>(index)];
  if (record.body) {
    // The colliders stay live: they move to another body at the next step, and their contacts
    // carry over to it.
    for (b2Body* body : {record.body, record.triggerBody}) {
      if (!body) continue;
      for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        ColliderRecord& c = recordOf(colliderOf(*f));
        forgetContactsOf(c, true);
        c.fixture = nullptr;
        c.attached = false;
        attachWaiting_ = true;
      }
    }
    rebuilding_ = true;
    destroyBodies(record);
    rebuilding_ = false;
  }
  eraseBodyRecord(index);
}

void PhysicsWorld::addCollider(Collider2D& collider) {
  ColliderRecord record;
  record.collider = &collider;
  record.kind = shapeKindOf(collider);
  collider.physicsIndex_ = static_cast<int>(colliders_.size());
  colliders_.push_back(std::move(record));
  attachWaiting_ = true;
}

void PhysicsWorld::removeCollider(Collider2D& collider) {
  const int index = collider.physicsIndex_;
  if (index < 0 || index >= static_cast<int>(colliders_.size()) ||
      colliders_[static_cast<std::size_t>(index)].collider != &collider) {
    collider.physicsIndex_ = -1;
    return;
  }
  ColliderRecord& record = colliders_[static_cast<std::size_t>(index)];
  forgetContactsOf(record, false);
  detach(record, false);
  collider.physicsIndex_ = -1;
  if (index + 1 != static_cast<int>(colliders_.size())) {
    colliders_[static_cast<std::size_t>(index)] = std::move(colliders_.back());
    colliders_[static_cast<std::size_t>(index)].collider->physicsIndex_ = index;
  }
  colliders_.pop_back();
  // Its ends reach the other side now, while this collider still exists to be named.
  deliver();
}

void PhysicsWorld::eraseBodyRecord(int index) {
  const auto slot = static_cast<std::size_t>(index);
  if (slot + 1 != bodies_.size()) {
    bodies_[slot] = bodies_.back();
    BodyRecord& moved = bodies_[slot];
    if (moved.body) moved.body->GetUserData().pointer = slot;
    if (moved.triggerBody) moved.triggerBody->GetUserData().pointer = slot;
    if (moved.rigidbody) moved.rigidbody->physicsIndex_ = index;
  }
  bodies_.pop_back();
}

int PhysicsWorld::nearestBody(const GameObject& node) const {
  for (const GameObject* o = &node; o; o = o->parent())
    for (const auto& component : o->components())
      if (auto* rigidbody = asRigidbody(std::as_const(*component));
          rigidbody && rigidbody->physicsIndex_ >= 0)
        return rigidbody->physicsIndex_;
  return -1;
}

int PhysicsWorld::colliderBodyFor(GameObject& node) {
  for (const auto& component : node.components()) {
    auto* collider = asCollider(std::as_const(*component));
    if (!collider || collider->physicsIndex_ < 0) continue;
    const ColliderRecord& c = recordOf(*collider);
    if (!c.fixture) continue;
    const auto index = static_cast<int>(recordIndexOf(*c.fixture->GetBody()));
    const BodyRecord& owner = bodies_[static_cast<std::size_t>(index)];
    if (!owner.rigidbody && owner.object == &node) return index;
  }
  const int index = static_cast<int>(bodies_.size());
  BodyRecord record;
  record.object = &node;
  bodies_.push_back(record);
  createBody(bodies_.back(), index);
  return index;
}

void PhysicsWorld::attachPending() {
  if (!attachWaiting_) return;
  attachWaiting_ = false;
  // Bodies first, so that each collider finds the body it belongs to.
  newBodies_.clear();
  for (std::size_t i = 0; i < bodies_.size(); ++i)
    if (!bodies_[i].body) {
      createBody(bodies_[i], static_cast<int>(i));
      newBodies_.push_back(bodies_[i].rigidbody);
    }
  // A body added at run time takes over the colliders below it that belonged elsewhere (the
  // defeated battleship's colliders leave their static body for its new sinking one).
  for (Rigidbody2D* rigidbody : newBodies_) {
    walk_.assign(1, &rigidbody->object());
    while (!walk_.empty()) {
      GameObject* node = walk_.back();
      walk_.pop_back();
      for (const auto& component : node->components()) {
        auto* collider = asCollider(*component);
        if (!collider || collider->physicsIndex_ < 0) continue;
        ColliderRecord& c = recordOf(*collider);
        // (Re-read the index each time: taking a fixture down may renumber the records.)
        const int index = rigidbody->physicsIndex_;
        if (c.fixture && nearestBody(*node) == index &&
            static_cast<int>(recordIndexOf(*c.fixture->GetBody())) != index)
          detach(c, true);
      }
      for (GameObject* child : node->children()) walk_.push_back(child);
    }
  }
  for (std::size_t i = 0; i < colliders_.size(); ++i)
    if (!colliders_[i].attached) attach(colliders_[i]);
}

void PhysicsWorld::attach(ColliderRecord& record) {
  const int owner = nearestBody(record.collider->object());
  record.attached = true;
  buildFixture(record, owner >= 0 ? &bodies_[static_cast<std::size_t>(owner)] : nullptr);
}

void PhysicsWorld::detach(ColliderRecord& record, bool rebuild) {
  record.attached = false;
  attachWaiting_ = true;
  b2Fixture* fixture = record.fixture;
  if (!fixture) return;
  record.fixture = nullptr;
  b2Body* body = fixture->GetBody();
  const auto owner = static_cast<int>(recordIndexOf(*body));
  forgetContactsOf(record, rebuild);
  rebuilding_ = rebuild;
  body->DestroyFixture(fixture);
  rebuilding_ = false;
  BodyRecord& ownerRecord = bodies_[static_cast<std::size_t>(owner)];
  ownerRecord.massStale = true;
  if (!ownerRecord.rigidbody && !body->GetFixtureList()) {
    world_.DestroyBody(body);
    eraseBodyRecord(owner);
  }
}

}  // namespace engine
