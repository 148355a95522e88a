#include "game/torpedo.h"

#include <algorithm>
#include <cmath>

#include "engine/animation.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"

namespace game {

namespace {
constexpr float kStepSeconds = 0.025f;
constexpr float kSideChoiceSeconds = 0.5f;  // after launch, when a drift picks its side
constexpr float kDriftRate = 2;             // world units per second of frame time, sideways
constexpr float kWeaveStepSeconds = 0.04f;
// The weave's own clock runs at half the game clock; over each period of it the step swings
// from -0.4 to +0.4 world units and back.
constexpr float kWeavePeriod = 1.6f;
constexpr float kMineSlowdownSeconds = 0.25f;
constexpr float kMineSlowdownRate = 35;        // per second of frame time
constexpr float kMineSurfacedSeconds = 1.17f;  // the blink it shows before it is gone
constexpr float kBlastRadius = 10;
constexpr float kBlastDelaySeconds = 0.25f;
constexpr float kExplosionSeconds = 3;
constexpr float kAfterContactSeconds = 0.1f;
}  // namespace

void torpedo::declare(engine::ClassBuilder<torpedo>& c) {
  c.field("isTrackEnable", &torpedo::isTrackEnable)
      .field("isPingPong", &torpedo::isPingPong)
      .field("isMine", &torpedo::isMine)
      .field("isNuclear", &torpedo::isNuclear)
      .field("power", &torpedo::power)
      .field("speed", &torpedo::speed)
      .required("explPreT", &torpedo::explPreT);
}

void torpedo::start() {
  startRoutine(moveing());
  if (isTrackEnable) startRoutine(tracking());
  if (isPingPong) startRoutine(pingpongAng());
}

engine::Routine torpedo::moveing() {
  for (;;) {
    // One frame's worth of travel per step, although steps come no sooner than 0.025 s apart: at
    // 60 frames per second a torpedo covers about half of `speed` per second.
    if (CanvaScr::isRuning) object().translate({0, speed * clock().deltaTime(), 0});
    co_await engine::wait(kStepSeconds);
  }
}

engine::Routine torpedo::tracking() {
  co_await engine::wait(kSideChoiceSeconds);
  // The side is chosen once: a lead toward where the ship was, not homing. With no ship at sea
  // there is no side to lead to, and the torpedo goes straight on.
  engine::GameObject* ship = findWithTag("Player");
  if (!ship) co_return;
  const float rate = object().position().x < ship->position().x ? kDriftRate : -kDriftRate;
  co_await engine::wait(kStepSeconds);
  for (;;) {
    if (CanvaScr::isRuning) object().translate({rate * clock().deltaTime(), 0, 0});
    co_await engine::wait(kStepSeconds);
  }
}

engine::Routine torpedo::pingpongAng() {
  const float phase = random().value() * 10;
  co_await engine::wait(kWeaveStepSeconds);
  for (;;) {
    if (CanvaScr::isRuning) {
      // A triangle wave of the game clock: a distance per step, whatever the frame rate.
      const float x = 0.5f * clock().time() + phase;
      const float r =
          std::clamp(x - std::floor(x / kWeavePeriod) * kWeavePeriod, 0.0f, kWeavePeriod);
      constexpr float peak = kWeavePeriod / 2;
      const float p = peak - std::fabs(r - peak);
      object().translate({p - peak / 2, 0, 0});
    }
    co_await engine::wait(kWeaveStepSeconds);
  }
}

engine::Routine torpedo::speedLerp() {
  for (;;) {
    if (CanvaScr::isRuning) {
      const float k = std::clamp(kMineSlowdownRate * clock().deltaTime(), 0.0f, 1.0f);
      speed = speed + (0 - speed) * k;
    }
    co_await engine::wait(kMineSlowdownSeconds);
  }
}

void torpedo::showExplosion() {
  engine::GameObject* explosion = spawn(explPreT, object().position());
  destroy(explosion->ref(), kExplosionSeconds);
}

void torpedo::onCollisionEnter(const engine::Collision2D& collision) {
  engine::GameObject* other = collision.other.get();
  if (other && other->tag() == "Player") {
    showExplosion();
    if (auto* ship = other->getComponent<Battleship>()) ship->hurt(power);
  }
  destroy(object().ref(), kAfterContactSeconds);
}

void torpedo::onTriggerExit(engine::Collider2D& other) {
  if (other.object().name() != "waterSurface") return;
  if (isNuclear) {
    startRoutine(ExplEff());
  } else if (isMine) {
    startRoutine(speedLerp());
    if (auto* player = object().getComponent<engine::AnimationPlayer>()) player->setEnabled(true);
    destroy(object().ref(), kMineSurfacedSeconds);
  } else {
    speed *= 2;
  }
}

engine::Routine torpedo::ExplEff() {
  engine::SpriteRenderer* sprite = object().getComponent<engine::SpriteRenderer>();
  if (!sprite && object().childCount() > 0)
    sprite = object().child(0)->getComponent<engine::SpriteRenderer>();
  // Without a sprite in either place there is nothing to hide; the blast goes on all the same.
  if (sprite) sprite->setEnabled(false);
  showExplosion();
  co_await engine::wait(kBlastDelaySeconds);
  for (engine::Collider2D* collider :
       runtime().physics().overlapCircle(object().position().xy(), kBlastRadius)) {
    engine::GameObject& hit = collider->object();
    if (hit.tag() != "Player") continue;
    if (auto* ship = hit.getComponent<Battleship>()) ship->hurt(power);
  }
  destroy(object().ref());
}

IRONWAKE_COMPONENT(torpedo)

}  // namespace game
