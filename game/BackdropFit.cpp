/*
 * Each frame turns the camera's horizontal reach into an x scale for the node, and writes it only
 * when it differs from the current one.
 */
#include "game/BackdropFit.h"

#include <algorithm>
#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"

namespace game {

void BackdropFit::declare(engine::ClassBuilder<BackdropFit>& c) {
  c.required("camera", &BackdropFit::camera).field("artWidth", &BackdropFit::artWidth);
}

void BackdropFit::update() {
  const engine::ScreenSize screen = runtime().platform().screenSize();
  const engine::Rect view = camera->view(screen.width, screen.height);
  // Measured from the backdrop's own centre, so a camera off the centre is covered too.
  const float centre = object().position().x;
  const float halfView = std::max(std::abs(view.minX - centre), std::abs(view.maxX - centre));
  // With artWidth 24, a half view of 15 gives 30 / 24 = 1.25; a half view of 10 gives 0.83, which
  // is held at 1.
  const float stretch = std::max(1.0f, 2 * halfView / artWidth);
  const engine::Vec3 scale = object().localScale();
  if (scale.x != stretch) object().setLocalScale({stretch, scale.y, scale.z});
}

IRONWAKE_COMPONENT(BackdropFit)

}  // namespace game
