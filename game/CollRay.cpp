#include "game/CollRay.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "game/Submarines.h"

namespace game {

void CollRay::declare(engine::ClassBuilder<CollRay>& c) {
  c.field("isDes", &CollRay::isDes);
}

void CollRay::onTriggerEnter(engine::Collider2D&) {
  // Looked up once: the step a crowd arrives in tells a sight of every charge inside it.
  if (!submarine) submarine = &object().requireParent().require<Submarines>();
  submarine->Fireing();
  if (isDes) destroy(object().ref());
}

IRONWAKE_COMPONENT(CollRay)

}  // namespace game
