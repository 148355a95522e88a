/*
 * Shows the cover while the screen is taller than wide and hides it otherwise, a square screen
 * included.
 */
#include "game/PortraitCover.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"

namespace game {

void PortraitCover::declare(engine::ClassBuilder<PortraitCover>& c) {
  c.required("cover", &PortraitCover::cover);
}

void PortraitCover::update() {
  const engine::ScreenSize screen = runtime().platform().screenSize();
  const bool portrait = screen.height > screen.width;
  // Tested first, so setActive is called only when the cover's state has to change.
  if (cover->activeSelf() != portrait) cover->setActive(portrait);
}

IRONWAKE_COMPONENT(PortraitCover)

}  // namespace game
