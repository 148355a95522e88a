#include "game/NuclearBomb.h"

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "game/CanvaScr.h"
#include "game/Submarines.h"

namespace game {

namespace {
constexpr float kFallCheckSeconds = 0.2f;
constexpr float kBlastDepth = -0.61f;  // world y below which a falling bomb goes off
// Homing: a first stretch under the template's own physics, then steps of at most one frame's
// worth of 15 world units per second, no sooner than 0.02 s apart.
constexpr float kHomingDelaySeconds = 0.5f;
constexpr float kHomingStepSeconds = 0.02f;
constexpr float kHomingSpeed = 15;
constexpr float kArrivalDistance = 1;
constexpr float kBlastDelaySeconds = 0.25f;
constexpr float kBlastRadius = 10;
constexpr int kBlastDamage = 1000;
constexpr float kEffectSeconds = 3;
}  // namespace

void NuclearBomb::declare(engine::ClassBuilder<NuclearBomb>& c) {
  c.required("explPreG", &NuclearBomb::explPreG)
      .required("UnderwaterExplPreG", &NuclearBomb::UnderwaterExplPreG);
  c.state("AdvBossT", &NuclearBomb::AdvBossT);
}

void NuclearBomb::start() {
  rig = object().getComponent<engine::Rigidbody2D>();
  if (AdvBossT)
    startRoutine(moveToBossing());
  else
    startRoutine(WaitingExp());
}

engine::Routine NuclearBomb::WaitingExp() {
  for (;;) {
    co_await engine::wait(kFallCheckSeconds);
    // A standing game holds the bomb where it is.
    rig->gravityScale = CanvaScr::isRuning ? 1.0f : 0.0f;
    if (object().position().y < kBlastDepth) {
      startRoutine(ExplEff());
      co_return;
    }
  }
}

engine::Routine NuclearBomb::moveToBossing() {
  co_await engine::wait(kHomingDelaySeconds);
  for (;;) {
    if (CanvaScr::isRuning) {
      rig->gravityScale = 1;
      const engine::GameObject* boss = AdvBossT.get();
      if (!boss) {
        startRoutine(ExplEff());
        co_return;
      }
      const engine::Vec2 target = boss->position().xy();
      const engine::Vec2 from = object().position().xy();
      const float step = kHomingSpeed * clock().deltaTime();
      const float distance = (target - from).length();
      const engine::Vec2 to =
          distance <= step ? target : from + (target - from) * (step / distance);
      object().setPosition({to.x, to.y, 0});
      if ((target - to).length() < kArrivalDistance) {
        startRoutine(ExplEff());
        co_return;
      }
    } else {
      rig->gravityScale = 0;
    }
    co_await engine::wait(kHomingStepSeconds);
  }
}

engine::Routine NuclearBomb::ExplEff() {
  if (auto* sprite = object().getComponent<engine::SpriteRenderer>()) sprite->setEnabled(false);
  engine::GameObject* blast = spawn(explPreG, object().position());
  destroy(blast->ref(), kEffectSeconds);
  co_await engine::wait(kBlastDelaySeconds);
  // Each submarine collider in reach counts once; the battleship and everything else is spared.
  for (engine::Collider2D* collider :
       runtime().physics().overlapCircle(object().position().xy(), kBlastRadius)) {
    engine::GameObject& hit = collider->object();
    if (hit.tag() != "Respawn") continue;
    if (auto* submarine = hit.getComponent<Submarines>()) submarine->hurt(kBlastDamage);
    engine::GameObject* underwater = spawn(UnderwaterExplPreG, hit.position());
    destroy(underwater->ref(), kEffectSeconds);
  }
  destroy(object().ref());
}

IRONWAKE_COMPONENT(NuclearBomb)

}  // namespace game
