/*
 * Turns each enable into one OnWarEnd call on the parent's CanvaScr; a disable also clears the
 * component's own switch.
 */
#include "game/WarEndEvent.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "game/CanvaScr.h"

namespace game {

void WarEndEvent::declare(engine::ClassBuilder<WarEndEvent>&) {}

void WarEndEvent::onEnable() {
  object().requireParent().require<CanvaScr>().OnWarEnd();
}

void WarEndEvent::onDisable() {
  setEnabled(false);
}

IRONWAKE_COMPONENT(WarEndEvent)

}  // namespace game
