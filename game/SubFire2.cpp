#include "game/SubFire2.h"

#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/random.h"
#include "game/CanvaScr.h"

namespace game {

namespace {
constexpr float kVolleySeconds = 4;  // from the start of one volley to the next chance
constexpr float kSalvoSeconds = 0.2f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;
}  // namespace

void SubFire2::declare(engine::ClassBuilder<SubFire2>& c) {
  c.field("isLookAtPlayer", &SubFire2::isLookAtPlayer)
      .required("torpedoPreT", &SubFire2::torpedoPreT)
      .field("LookAtPlayerT", &SubFire2::LookAtPlayerT);
  c.state("PlayerT", &SubFire2::PlayerT);
}

void SubFire2::start() {
  startRoutine(timedFire());
}

void SubFire2::launchFrom(const engine::GameObject& firePoint) {
  spawn(torpedoPreT, firePoint.position(), firePoint.eulerAngles());
}

void SubFire2::aimAtPlayer(engine::GameObject& node) const {
  // With no battleship to aim at, the node keeps the angles it has and fires along them.
  const engine::GameObject* player = PlayerT.get();
  if (!player) return;
  const engine::Vec3 from = node.position();
  const engine::Vec3 to = player->position();
  // The rotation about the axis facing the viewer that carries the up axis (0, 1) onto the
  // direction (dx, dy): (-sin θ, cos θ) = (dx, dy) / |d|.
  const float degrees = std::atan2(-(to.x - from.x), to.y - from.y) * kRadiansToDegrees;
  const engine::Vec3 angles = node.eulerAngles();
  node.setEulerAngles({angles.x, angles.y, degrees});
}

engine::Routine SubFire2::timedFire() {
  co_await engine::wait(random().range(1, 4));
  if (isLookAtPlayer || LookAtPlayerT) {
    if (engine::GameObject* player = findWithTag("Player")) PlayerT = player->ref();
  }
  for (;;) {
    // A volley that falls due while play stands is skipped, not kept for later.
    if (CanvaScr::isRuning) {
      if (isLookAtPlayer) {
        startRoutine(SuccessivelyFire());
      } else if (engine::GameObject* aim = LookAtPlayerT.get()) {
        aimAtPlayer(*aim);
        for (engine::GameObject* firePoint : object().children()) {
          firePoint->setLocalEulerAngles(aim->localEulerAngles());
          launchFrom(*firePoint);
        }
      } else {
        for (engine::GameObject* firePoint : object().children()) launchFrom(*firePoint);
      }
    }
    co_await engine::wait(kVolleySeconds);
  }
}

engine::Routine SubFire2::SuccessivelyFire() {
  // The fire points are counted anew after each launch; a node without any fires nothing.
  int index = 0;
  while (index < object().childCount()) {
    engine::GameObject& firePoint = *object().child(index);
    aimAtPlayer(firePoint);
    launchFrom(firePoint);
    if (++index >= object().childCount()) break;
    co_await engine::wait(kSalvoSeconds);
  }
}

IRONWAKE_COMPONENT(SubFire2)

}  // namespace game
