#include "game/OilDrum.h"

#include <cmath>

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "game/CanvaScr.h"
#include "game/Submarines.h"

namespace game {

namespace {
// The layer of the sea floor: a charge shows its explosion there, without damage.
constexpr int kSeabedLayer = 11;
constexpr float kExplosionSeconds = 3;
}  // namespace

void OilDrum::declare(engine::ClassBuilder<OilDrum>& c) {
  c.field("power", &OilDrum::power).required("explPreT", &OilDrum::explPreT);
  c.state("time", &OilDrum::time);
}

void OilDrum::awake() {
  rig = object().getComponent<engine::Rigidbody2D>();
  startRoutine(pingpongAng());
}

engine::Routine OilDrum::pingpongAng() {
  for (;;) {
    co_await engine::wait(0.04);
    // Gravity only while play runs: over a result panel or the home menu the charge hangs still.
    rig->gravityScale = CanvaScr::isRuning ? 1.0f : 0.0f;
    time += clock().deltaTime();
    // A triangle wave between 0 and 90 degrees, 50 degrees per second of rocking clock; the angle
    // is set outright, whatever turn the physics gave the body.
    const float u = time * 50 - 180 * std::floor(time * 50 / 180);
    object().setEulerAngles({0, 0, 90 - std::fabs(u - 90)});
  }
}

void OilDrum::explode() {
  engine::GameObject* explosion = spawn(explPreT, object().position());
  destroy(explosion->ref(), kExplosionSeconds);
}

void OilDrum::onCollisionEnter(const engine::Collision2D& collision) {
  engine::GameObject* other = collision.other.get();
  if (other && other->tag() == "Respawn") {
    explode();
    other->require<Submarines>().hurt(power);
  } else if (other && other->layer() == kSeabedLayer) {
    explode();
  }
  destroy(object().ref());
}

IRONWAKE_COMPONENT(OilDrum)

}  // namespace game
