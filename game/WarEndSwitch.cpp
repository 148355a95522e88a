#include "game/WarEndSwitch.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "game/WarEndEvent.h"

namespace game {

void WarEndSwitch::declare(engine::ClassBuilder<WarEndSwitch>& c) {
  c.required("trigger", &WarEndSwitch::trigger)
      .field("delay", &WarEndSwitch::delay)
      .required("controls", &WarEndSwitch::controls);
}

void WarEndSwitch::onEnable() {
  for (engine::ObjectRef control : controls) control->setActive(false);
  startRoutine(switching());
}

engine::Routine WarEndSwitch::switching() {
  co_await engine::wait(delay);
  // The trigger stays enabled after the previous war end; switching it off first makes this
  // enable a fresh one.
  trigger->setEnabled(false);
  trigger->setEnabled(true);
  for (engine::ObjectRef control : controls) control->setActive(true);
}

IRONWAKE_COMPONENT(WarEndSwitch)

}  // namespace game
