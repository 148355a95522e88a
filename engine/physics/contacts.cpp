// Contacts: Box2D's begin and end callbacks collected during a step, contacts carried over our
// own rebuilding, and the delivery to components once Box2D is done.
#include <algorithm>
#include <utility>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

bool involves(const ContactPair& pair, const Collider2D& collider) {
  return pair.a == &collider || pair.b == &collider;
}

// Every component of `object`, also those added by the callbacks, until the object is
// switched off.
template <class Tell>
void tellComponents(GameObject& object, Tell tell) {
  for (std::size_t i = 0; i < object.components().size() && object.activeInHierarchy(); ++i)
    tell(*object.components()[i]);
}

void tell(const ContactEvent& e) {
  Collider2D& a = *e.pair.a;
  Collider2D& b = *e.pair.b;
  if (e.pair.trigger) {
    // Both sides hear of a trigger contact, the trigger and what entered it.
    if (e.begin) {
      tellComponents(a.object(), [&](Component& c) { c.onTriggerEnter(b); });
      tellComponents(b.object(), [&](Component& c) { c.onTriggerEnter(a); });
    } else {
      tellComponents(a.object(), [&](Component& c) { c.onTriggerExit(b); });
      tellComponents(b.object(), [&](Component& c) { c.onTriggerExit(a); });
    }
  } else if (e.begin) {
    const Collision2D withB{e.partyB, ComponentRef(&b)};
    const Collision2D withA{e.partyA, ComponentRef(&a)};
    tellComponents(a.object(), [&](Component& c) { c.onCollisionEnter(withB); });
    tellComponents(b.object(), [&](Component& c) { c.onCollisionEnter(withA); });
  }
}

}  // namespace

bool PhysicsWorld::layersMeet(const Collider2D& a, const Collider2D& b) const {
  return matrix.collides(a.object().layer(), b.object().layer());
}

ContactPair PhysicsWorld::pairOf(b2Fixture& fa, b2Fixture& fb) {
  Collider2D* a = &colliderOf(fa);
  Collider2D* b = &colliderOf(fb);
  if (a->serial() > b->serial()) std::swap(a, b);
  const std::uint64_t key = (std::uint64_t{a->serial()} << 32) | b->serial();
  return {key, a, b, fa.IsSensor() || fb.IsSensor()};
}

ContactEvent PhysicsWorld::eventFor(b2Fixture& fa, b2Fixture& fb, bool begin) {
  const ContactPair pair = pairOf(fa, fb);
  auto partyOf = [&](b2Fixture& f) {
    const BodyRecord& owner = ownerOf(f);
    return owner.rigidbody ? owner.rigidbody->object().ref() : colliderOf(f).object().ref();
  };
  ObjectRef partyA = partyOf(fa), partyB = partyOf(fb);
  if (pair.a != &colliderOf(fa)) std::swap(partyA, partyB);
  return {pair, partyA, partyB, begin};
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
  events.push_back(eventFor(*contact->GetFixtureA(), *contact->GetFixtureB(), true));
}

void PhysicsWorld::EndContact(b2Contact* contact) {
  const ContactEvent e = eventFor(*contact->GetFixtureA(), *contact->GetFixtureB(), false);
  if (carrying)
    carried.push_back(e.pair);
  else if (e.pair.trigger)
    events.push_back(e);  // solid contacts have no end to tell
}

bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  return layersMeet(colliderOf(*a), colliderOf(*b));
}

void PhysicsWorld::forgetContactsOf(const Collider2D& collider, bool carry) {
  // A crowd leaving at once would otherwise look through every candidate once per member.
  if (recordOf(collider).candidates > 0) {
    std::erase_if(candidates, [&](const StillCandidate& c) {
      if (!involves(c.pair, collider)) return false;
      countCandidate(c, -1);
      if (!c.touching) return true;
      if (carry)
        carried.push_back(c.pair);
      else if (c.pair.trigger)
        events.push_back(endOf(c.pair));
      return true;
    });
  }
  if (carry) return;
  std::erase_if(carried, [&](const ContactPair& pair) {
    if (!involves(pair, collider)) return false;
    if (pair.trigger) events.push_back(endOf(pair));
    return true;
  });
}

void PhysicsWorld::wakeCarried() {
  // A carried contact comes back only if Box2D looks at it: it skips pairs of sleeping bodies.
  for (const ContactPair& pair : carried)
    for (const Collider2D* c : {pair.a, pair.b}) {
      if (c->physicsIndex_ < 0) continue;
      if (b2Fixture* f = recordOf(*c).fixture; f && f->GetBody()->GetType() != b2_staticBody)
        f->GetBody()->SetAwake(true);
    }
}

void PhysicsWorld::settleCarried() {
  if (carried.empty()) return;
  std::erase_if(events, [&](const ContactEvent& e) {
    if (!e.begin) return false;
    auto it = std::find_if(carried.begin(), carried.end(),
                           [&](const ContactPair& p) { return p.key == e.pair.key; });
    if (it == carried.end()) return false;
    *it = carried.back();
    carried.pop_back();
    return true;
  });
  for (const ContactPair& pair : carried)
    if (pair.trigger) events.push_back(endOf(pair));
  carried.clear();
}

void PhysicsWorld::deliver() {
  // A callback that takes a collider down adds its ends here; the loop below tells them in turn.
  if (delivering) return;
  delivering = true;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ContactEvent e = events[i];
    tell(e);
  }
  events.clear();
  delivering = false;
}

}  // namespace engine
