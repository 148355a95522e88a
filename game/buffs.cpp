#include "game/buffs.h"

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/random.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"

namespace game {

namespace {
constexpr float kStepSeconds = 0.025f;
constexpr float kSidewaysShare = 0.5f;  // of the rise, per unit of moveX
constexpr float kDrawSeconds = 3;
}  // namespace

void buffs::declare(engine::ClassBuilder<buffs>& c) {
  c.required("inx", &buffs::inx).method("moveXChange", &buffs::moveXChange);
  c.state("moveX", &buffs::moveX);
}

void buffs::start() {
  startRoutine(moveing());
  invokeRepeating("moveXChange", static_cast<float>(random().range(1, 4)), kDrawSeconds);
}

void buffs::moveXChange() {
  if (CanvaScr::isRuning) moveX = static_cast<float>(random().range(-1, 2));
}

engine::Routine buffs::moveing() {
  for (;;) {
    // One frame's worth per step, with steps no sooner than 0.025 s apart: at 60 frames per
    // second a pickup rises about half a unit per second.
    if (CanvaScr::isRuning) {
      const float dt = clock().deltaTime();
      object().translate({moveX * dt * kSidewaysShare, dt, 0});
    }
    co_await engine::wait(kStepSeconds);
  }
}

void buffs::onTriggerEnter(engine::Collider2D& other) {
  engine::GameObject& touched = other.object();
  if (touched.tag() != "Player") return;
  // Gone whether or not the ship takes it: a sunk ship or a standing game takes nothing.
  if (auto* ship = touched.getComponent<Battleship>()) ship->AddBuffs(inx);
  destroy(object().ref());
}

IRONWAKE_COMPONENT(buffs)

}  // namespace game
