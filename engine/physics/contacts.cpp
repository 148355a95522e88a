// Contacts: Box2D's begin and end callbacks collected during a step, the kinematic pass's after
// it, contacts interrupted by our own rebuilding, and the delivery to components once Box2D is
// done.
#include <algorithm>
#include <utility>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/world.h"
#include "engine/registry.h"

namespace engine {

namespace {

bool involves(const ContactPair& pair, const Collider2D& collider) {
  return pair.a == &collider || pair.b == &collider;
}

enum class Heard { Collisions, Triggers };

// Every component of `object` whose class hears such contacts, also those added by the
// callbacks, until the object is switched off. Most objects in a crowd hear one kind only, and
// their components are not looked at for the other.
template <Heard kind, class Tell>
void tellComponents(GameObject& object, Tell tell) {
  constexpr bool triggers = kind == Heard::Triggers;
  if (!(triggers ? object.hearsTriggers() : object.hearsCollisions())) return;
  constexpr auto hears = triggers ? &ClassInfo::hearsTriggers : &ClassInfo::hearsCollisions;
  for (std::size_t i = 0; i < object.components().size() && object.activeInHierarchy(); ++i) {
    Component& c = *object.components()[i];
    if (c.classInfo().*hears) tell(c);
  }
}

void tell(const ContactEvent& e) {
  Collider2D& a = *e.pair.a;
  Collider2D& b = *e.pair.b;
  if (e.pair.trigger) {
    // Both sides hear of a trigger contact, the trigger and what entered it.
    constexpr Heard kind = Heard::Triggers;
    if (e.begin) {
      tellComponents<kind>(a.object(), [&](Component& c) { c.onTriggerEnter(b); });
      tellComponents<kind>(b.object(), [&](Component& c) { c.onTriggerEnter(a); });
    } else {
      tellComponents<kind>(a.object(), [&](Component& c) { c.onTriggerExit(b); });
      tellComponents<kind>(b.object(), [&](Component& c) { c.onTriggerExit(a); });
    }
  } else if (e.begin) {
    const Collision2D withB{e.partyB, ComponentRef(&b)};
    const Collision2D withA{e.partyA, ComponentRef(&a)};
    constexpr Heard kind = Heard::Collisions;
    tellComponents<kind>(a.object(), [&](Component& c) { c.onCollisionEnter(withB); });
    tellComponents<kind>(b.object(), [&](Component& c) { c.onCollisionEnter(withA); });
  }
}

}  // namespace

ContactEvent PhysicsWorld::eventFor(b2Fixture& fa, b2Fixture& fb, bool begin) {
  const ContactPair pair = pairOf(fa, fb);
  // A trigger contact names no parties (see tell).
  if (pair.trigger) return {pair, {}, {}, begin};
  auto partyOf = [&](b2Fixture& f) {
    const BodyRecord& owner = ownerOf(f);
    return owner.rigidbody ? owner.rigidbody->object().ref() : colliderOf(f).object().ref();
  };
  ObjectRef partyA = partyOf(fa), partyB = partyOf(fb);
  if (pair.a != &colliderOf(fa)) std::swap(partyA, partyB);
  return {pair, partyA, partyB, begin};
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
  events_.push_back(eventFor(*contact->GetFixtureA(), *contact->GetFixtureB(), true));
}

void PhysicsWorld::EndContact(b2Contact* contact) {
  const ContactEvent e = eventFor(*contact->GetFixtureA(), *contact->GetFixtureB(), false);
  if (rebuilding_)
    interrupt(e.pair);
  else if (e.pair.trigger)
    events_.push_back(e);  // solid contacts have no end to tell
}

bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  // Asked only inside the step, after refreshColliders has brought the fixtures' layers up to
  // date with their nodes.
  return matrix_.collides(layerOf(*a), layerOf(*b));
}

void PhysicsWorld::forgetContactsOf(ColliderRecord& record, bool rebuild) {
  auto drop = [&] {
    for (const ContactPair& pair : dropped_) {
      if (rebuild)
        interrupt(pair);
      else if (pair.trigger)
        events_.push_back(endOf(pair));
    }
  };
  if (record.kinematicProxy >= 0) {
    dropped_.clear();
    kinematic_.untrack(record.kinematicProxy, dropped_);
    record.kinematicProxy = -1;
    drop();
  }
  // A trigger riding on a dynamic body, or anything one touches.
  dropped_.clear();
  triggers_.end(*record.collider, dropped_);
  drop();
  if (record.triggerMember >= 0) {
    triggers_.untrack(record.triggerMember);
    record.triggerMember = -1;
  }
  if (rebuild || record.interrupted == 0) return;
  // Its interrupted contacts are most often the latest: a collider going with its object follows
  // its body, which interrupted them just before. Looked for from the back, told in order.
  const Collider2D& collider = *record.collider;
  auto from = interrupted_.end();
  for (int left = record.interrupted; left > 0;) {
    IRONWAKE_CHECK_MSG(from != interrupted_.begin(), "interrupted contacts are counted right");
    if (involves(*--from, collider)) --left;
  }
  interrupted_.erase(std::remove_if(from, interrupted_.end(),
                                    [&](const ContactPair& pair) {
                                      if (!involves(pair, collider)) return false;
                                      countInterrupted(pair, -1);
                                      if (pair.trigger) events_.push_back(endOf(pair));
                                      return true;
                                    }),
                     interrupted_.end());
}

void PhysicsWorld::interrupt(const ContactPair& pair) {
  interrupted_.push_back(pair);
  countInterrupted(pair, +1);
}

void PhysicsWorld::countInterrupted(const ContactPair& pair, int change) {
  for (const Collider2D* c : {pair.a, pair.b})
    if (c->physicsIndex_ >= 0) recordOf(*c).interrupted += change;
}

void PhysicsWorld::wakeInterrupted() {
  // An interrupted contact comes back only if Box2D looks at it: it skips pairs of sleeping bodies.
  for (const ContactPair& pair : interrupted_)
    for (const Collider2D* c : {pair.a, pair.b}) {
      if (c->physicsIndex_ < 0) continue;
      if (b2Fixture* f = recordOf(*c).fixture; f && f->GetBody()->GetType() != b2_staticBody)
        f->GetBody()->SetAwake(true);
    }
}

void PhysicsWorld::settleInterrupted() {
  if (interrupted_.empty()) return;
  std::erase_if(events_, [&](const ContactEvent& e) {
    if (!e.begin) return false;
    auto it = std::find_if(interrupted_.begin(), interrupted_.end(),
                           [&](const ContactPair& p) { return p.key == e.pair.key; });
    if (it == interrupted_.end()) return false;
    countInterrupted(*it, -1);
    *it = interrupted_.back();
    interrupted_.pop_back();
    return true;
  });
  for (const ContactPair& pair : interrupted_) {
    countInterrupted(pair, -1);
    if (pair.trigger) events_.push_back(endOf(pair));
  }
  interrupted_.clear();
}

void PhysicsWorld::deliver() {
  // A callback that takes a collider down adds its ends here; the loop below tells them in turn.
  if (delivering_) return;
  delivering_ = true;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const ContactEvent e = events_[i];
    tell(e);
  }
  events_.clear();
  delivering_ = false;
}

void PhysicsWorld::trackKinematic(ColliderRecord& record) {
  if (record.kinematicProxy >= 0 || record.triggerMember >= 0 || !record.fixture) return;
  if (record.fixture->GetBody()->GetType() == b2_dynamicBody) return;
  record.kinematicProxy = kinematic_.track(*record.fixture, record.layer);
}

void PhysicsWorld::retrackKinematic(b2Body& body) {
  for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
    ColliderRecord& record = recordOf(colliderOf(*f));
    if (body.GetType() == b2_dynamicBody) {
      IRONWAKE_CHECK_MSG(record.kinematicProxy < 0,
                         "a body leaves the pass before it turns dynamic");
    } else if (record.kinematicProxy >= 0) {
      // A static body turned kinematic has partners among the static bodies it overlaps.
      kinematic_.retrack(record.kinematicProxy);
    } else {
      trackKinematic(record);
    }
  }
}

void PhysicsWorld::followMovedBodies() {
  // Placed by their nodes, or kinematic with a velocity.
  for (BodyRecord& record : bodies_) {
    b2Body* body = record.body;
    if (!body || body->GetType() == b2_dynamicBody) continue;
    if (!record.moved && body->GetLinearVelocity() == b2Vec2_zero &&
        body->GetAngularVelocity() == 0)
      continue;
    record.moved = false;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
      kinematic_.follow(recordOf(colliderOf(*f)).kinematicProxy);
  }
}

void PhysicsWorld::findKinematicContacts() {
  followMovedBodies();
  kinematicChanges_.clear();
  kinematic_.find(kinematicChanges_);
  for (const KinematicPairs::Change& change : kinematicChanges_) {
    if (change.begin)
      events_.push_back(eventFor(*change.a, *change.b, true));
    else if (change.pair.trigger)
      events_.push_back(endOf(change.pair));  // solid contacts have no end to tell
  }
}

void PhysicsWorld::findTriggerContacts() {
  if (triggers_.idle()) return;
  // Everything on a layer the triggers meet, on any body: Box2D's own, and those kept out of
  // its broad phase.
  const std::uint32_t layers = triggers_.partnerLayers();
  triggerPartners_.clear();
  for (const BodyRecord& record : bodies_)
    if (record.body)
      for (b2Fixture* f = record.body->GetFixtureList(); f; f = f->GetNext())
        if ((layers >> layerOf(*f)) & 1u) triggerPartners_.push_back(f);
  triggers_.find(triggerPartners_);
}

void PhysicsWorld::queueTriggerContacts() {
  triggers_.tellChanges([&](const ContactPair& pair, bool begin) {
    events_.push_back({pair, {}, {}, begin});  // a trigger contact names no parties
  });
}

}  // namespace engine
