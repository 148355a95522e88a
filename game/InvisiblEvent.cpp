/*
 * Passes the marker's visibility callbacks to the Battleship on its parent object, isRight
 * choosing which of two flags is written.
 */
#include "game/InvisiblEvent.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "game/Battleship.h"

namespace game {

void InvisiblEvent::declare(engine::ClassBuilder<InvisiblEvent>& c) {
  c.field("isRight", &InvisiblEvent::isRight);
}

void InvisiblEvent::onBecameVisible() {
  setInView(true);
}

void InvisiblEvent::onBecameInvisible() {
  setInView(false);
}

// Despite its name, the flag holds true while the marker is in view.
void InvisiblEvent::setInView(bool inView) {
  auto& ship = object().requireParent().require<Battleship>();
  (isRight ? ship.isRightInvisible : ship.isLeftInvisible) = inView;
}

IRONWAKE_COMPONENT(InvisiblEvent)

}  // namespace game
