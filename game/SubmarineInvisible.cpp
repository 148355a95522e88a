/*
 * Destroys the parent of its own object, and so the whole submarine, when that object leaves view.
 */
#include "game/SubmarineInvisible.h"

#include "engine/fields.h"
#include "engine/object.h"

namespace game {

void SubmarineInvisible::declare(engine::ClassBuilder<SubmarineInvisible>&) {}

void SubmarineInvisible::onBecameInvisible() {
  destroy(object().requireParent().ref());
}

IRONWAKE_COMPONENT(SubmarineInvisible)

}  // namespace game
