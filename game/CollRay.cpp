#include "game/CollRay.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "game/Submarines.h"

namespace game {

void CollRay::declare(engine::ClassBuilder<CollRay>& c) {
  c.field("isDes", &CollRay::isDes);
}

void CollRay::onTriggerEnter(engine::Collider2D&) {
  object().requireParent().require<Submarines>().Fireing();
  if (isDes) destroy(object().ref());
}

IRONWAKE_COMPONENT(CollRay)

}  // namespace game
