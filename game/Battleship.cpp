#include "game/Battleship.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "game/CanvaScr.h"

namespace game {

namespace {
// A burst ends when this long passes without a volley.
constexpr float kBurstResetSeconds = 1.5f;
}  // namespace

void Battleship::declare(engine::ClassBuilder<Battleship>& c) {
  c.field("IniHP", &Battleship::IniHP)
      .field("HP", &Battleship::HP)
      .field("moveSpeed", &Battleship::moveSpeed)
      .field("FireIntervalA", &Battleship::FireIntervalA)
      .field("FireIntervalB", &Battleship::FireIntervalB)
      .required("FirePosT", &Battleship::FirePosT)
      .field("NuclearBombT", &Battleship::NuclearBombT)
      .field("HitBatTextT", &Battleship::HitBatTextT)
      .field("BatDestroyPreT", &Battleship::BatDestroyPreT)
      .field("batBuffAccG", &Battleship::batBuffAccG)
      .field("batBuffShieldG", &Battleship::batBuffShieldG)
      .required("FirePosTs", &Battleship::FirePosTs)
      .required("OilDrumPreTs", &Battleship::OilDrumPreTs)
      .method("OnArrDisRight", &Battleship::OnArrDisRight)
      .method("OnArrDisLeft", &Battleship::OnArrDisLeft)
      .method("Fireing", &Battleship::Fireing)
      .method("intervalReset", &Battleship::intervalReset)
      .method("OnReset", &Battleship::OnReset)
      .method("StartLevel", &Battleship::StartLevel)
      .method("FireNuclearBomb", &Battleship::FireNuclearBomb)
      .method("hurt", &Battleship::hurt);
}

void Battleship::awake() {
  if (FirePosTs.empty()) return;
  FirePosL = static_cast<std::uint8_t>(FirePosTs.size());
  OilDrumPreL = static_cast<std::uint8_t>(OilDrumPreTs.size());
}

void Battleship::update() {
  if (isHitPause || HP <= 0) return;
  const float step = moveSpeed * clock().deltaTime();
  if (isDisRight) {
    // Pushing against a blocked edge opens the other one, so the ship can always turn back even
    // when no visibility event comes.
    if (!isRightInvisible) {
      isLeftInvisible = true;
      return;
    }
    object().translate({step, 0, 0});
  } else if (isDisLeft) {
    if (!isLeftInvisible) {
      isRightInvisible = true;
      return;
    }
    object().translate({-step, 0, 0});
  }
}

void Battleship::OnArrDisRight(bool isDown) {
  isDisRight = isDown;
}

void Battleship::OnArrDisLeft(bool isDown) {
  isDisLeft = isDown;
}

void Battleship::Fireing() {
  if (HP <= 0) return;
  // A refused request changes nothing, so it does not postpone the pending burst reset either.
  if (!(clock().time() > nextFire)) return;
  cancelInvoke("intervalReset");
  FireIntervalTmp = std::fmod(nextCount, 3.0f) == 0 ? FireIntervalB : FireIntervalA;
  nextCount += 1;
  nextFire = clock().time() + FireIntervalTmp;
  if (FirePosL > 0) {
    for (std::uint8_t i = 0; i < FirePosL; ++i) {
      const int r = random().range(0, static_cast<int>(OilDrumPreL));
      spawn(OilDrumPreTs[static_cast<std::size_t>(r)], FirePosTs[i]->position());
    }
  } else {
    spawn(OilDrumPreTs[0], FirePosT->position());
  }
  invoke("intervalReset", kBurstResetSeconds);
}

void Battleship::intervalReset() {
  FireIntervalTmp = FireIntervalA;
  nextCount = 1;
}

void Battleship::OnReset() {
  isRightInvisible = true;
  isLeftInvisible = true;
  isDisRight = false;
  isDisLeft = false;
}

void Battleship::StartLevel() {
  isRightInvisible = true;
  isLeftInvisible = true;
  HP = IniHP;
  isDisRight = false;
  isDisLeft = false;
  canScr->HPBarImageT->setLocalScale({1, 1, 1});
  if (auto* player = object().getComponent<engine::AnimationPlayer>()) player->play("New State");
}

void Battleship::FireNuclearBomb() {
  // A sunk ship launches nothing. The bomb (NuclearBombT) comes with a component of its own;
  // until it does, the launch from FirePosT and the hand-over of AdvBossT have nothing to launch.
  if (HP <= 0) return;
}

void Battleship::hurt(int h) {
  if (HP <= 0 || isBuffShield || !CanvaScr::isRuning) return;
  HP -= h;
  auto* player = object().getComponent<engine::AnimationPlayer>();
  if (HP > 0) {
    startRoutine(HitPause());
    if (player) player->play("BatHit");
  } else {
    if (player) player->play("BatDestroy");
    canScr->OnGameOver();
  }
  if (HP < 0) HP = 0;
  showHull();
}

void Battleship::showHull() {
  canScr->HPBarImageT->setLocalScale({static_cast<float>(HP) / static_cast<float>(IniHP), 1, 1});
}

engine::Routine Battleship::HitPause() {
  isHitPause = true;
  co_await engine::wait(0.05);
  isHitPause = false;
}

IRONWAKE_COMPONENT(Battleship)

}  // namespace game
