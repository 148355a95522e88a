/*
 * Steers the ship, fires its volleys, and applies damage and pickups. The helm handlers only set
 * flags, which update() turns into movement on later frames, while Fireing() paces itself through
 * nextFire and nextCount. hurt() and AddBuffs() work only while CanvaScr::isRuning is set, and
 * pass the defeat, the hull bar and the bomb stock on to canScr, which must therefore be assigned
 * before play begins. The hit pause and the timed buffs are routines that change isHitPause,
 * moveSpeed and isBuffShield, the state the other methods read.
 */
#include "game/Battleship.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "game/CanvaScr.h"
#include "game/NuclearBomb.h"

namespace game {

namespace {
// A burst ends when this long passes without a volley.
constexpr float kBurstResetSeconds = 1.5f;
constexpr float kHitPauseSeconds = 0.05f;
constexpr float kHitTextSeconds = 1;
constexpr float kWreckEffectSeconds = 3;
constexpr float kBuffTickSeconds = 0.5f;
constexpr int kRepairPoints = 270;
// Pickup kinds.
constexpr std::uint8_t kAcceleration = 1;
constexpr std::uint8_t kNuclearBomb = 2;
constexpr std::uint8_t kRepair = 3;
constexpr std::uint8_t kShield = 4;
}  // namespace

void Battleship::declare(engine::ClassBuilder<Battleship>& c) {
  c.field("IniHP", &Battleship::IniHP)
      .field("HP", &Battleship::HP)
      .field("moveSpeed", &Battleship::moveSpeed)
      .field("FireIntervalA", &Battleship::FireIntervalA)
      .field("FireIntervalB", &Battleship::FireIntervalB)
      .required("FirePosT", &Battleship::FirePosT)
      .required("NuclearBombT", &Battleship::NuclearBombT)
      .required("HitBatTextT", &Battleship::HitBatTextT)
      .required("BatDestroyPreT", &Battleship::BatDestroyPreT)
      .required("batBuffAccG", &Battleship::batBuffAccG)
      .required("batBuffShieldG", &Battleship::batBuffShieldG)
      .required("FirePosTs", &Battleship::FirePosTs)
      .required("OilDrumPreTs", &Battleship::OilDrumPreTs)
      .method("OnArrDisRight", &Battleship::OnArrDisRight)
      .method("OnArrDisLeft", &Battleship::OnArrDisLeft)
      .method("Fireing", &Battleship::Fireing)
      .method("intervalReset", &Battleship::intervalReset)
      .method("OnReset", &Battleship::OnReset)
      .method("StartLevel", &Battleship::StartLevel)
      .method("FireNuclearBomb", &Battleship::FireNuclearBomb)
      .method("hurt", &Battleship::hurt)
      .method("AddBuffs", &Battleship::AddBuffs);
  c.state("isRightInvisible", &Battleship::isRightInvisible)
      .state("isLeftInvisible", &Battleship::isLeftInvisible)
      .state("AdvBossT", &Battleship::AdvBossT)
      .state("canScr", &Battleship::canScr)
      .state("timingAcc", &Battleship::timingAcc)
      .state("timingShield", &Battleship::timingShield)
      .state("buffDuration", &Battleship::buffDuration)
      .state("isBuffShield", &Battleship::isBuffShield)
      .state("isHitPause", &Battleship::isHitPause)
      .state("isDisRight", &Battleship::isDisRight)
      .state("isDisLeft", &Battleship::isDisLeft)
      .state("nextFire", &Battleship::nextFire)
      .state("FireIntervalTmp", &Battleship::FireIntervalTmp)
      .state("nextCount", &Battleship::nextCount)
      .state("FirePosL", &Battleship::FirePosL)
      .state("OilDrumPreL", &Battleship::OilDrumPreL);
}

void Battleship::awake() {
  // Without FirePosTs both counts stay 0, and Fireing() then drops the first template from
  // FirePosT.
  if (FirePosTs.empty()) return;
  // The count is kept in a byte, so 256 points would be stored as 0; checkData() limits the list
  // to 255.
  FirePosL = static_cast<std::uint8_t>(FirePosTs.size());
  OilDrumPreL = static_cast<std::uint8_t>(OilDrumPreTs.size());
}

void Battleship::update() {
  // A hit pause stops only the helm: firing and damage do not test isHitPause.
  if (isHitPause || HP <= 0) return;
  const float step = moveSpeed * clock().deltaTime();
  // With both directions held, right wins.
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

// CanvaScr::update() calls this every frame while the fire button is held; nextFire turns that
// stream of requests into separate volleys.
void Battleship::Fireing() {
  if (HP <= 0) return;
  // A refused request changes nothing, so it does not postpone the pending burst reset either.
  if (!(clock().time() > nextFire)) return;
  // The reset is armed anew by each volley, so its 1.5 s run from the latest one. The default
  // FireIntervalB of 1.3 s is shorter, so steady fire keeps its place in the cadence.
  cancelInvoke("intervalReset");
  // The count starts at 1, so volleys 1 and 2 leave remainders 1 and 2 and are followed by 0.23 s,
  // while volley 3 leaves 0 and is followed by 1.3 s. Volley 4 is followed by the short wait
  // again.
  FireIntervalTmp = std::fmod(nextCount, 3.0f) == 0 ? FireIntervalB : FireIntervalA;
  nextCount += 1;
  nextFire = clock().time() + FireIntervalTmp;
  if (FirePosL > 0) {
    for (std::uint8_t i = 0; i < FirePosL; ++i) {
      // Drawn once per fire point, so a single volley can mix templates.
      const int r = random().range(0, static_cast<int>(OilDrumPreL));
      spawn(OilDrumPreTs[static_cast<std::size_t>(r)], FirePosTs[i]->position());
    }
  } else {
    spawn(OilDrumPreTs[0], FirePosT->position());
  }
  invoke("intervalReset", kBurstResetSeconds);
}

void Battleship::intervalReset() {
  // nextFire is left alone, so ending a burst does not bring the next volley forward; only the
  // choice of interval starts over.
  FireIntervalTmp = FireIntervalA;
  nextCount = 1;
}

void Battleship::OnReset() {
  isRightInvisible = true;
  isLeftInvisible = true;
  // CanvaScr forwards helm input only while play runs, so a button let go after the level ended
  // would not reach the ship. Without clearing the flags here it would sail on by itself.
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
  if (HP <= 0) return;
  engine::GameObject* bomb = spawn(NuclearBombT, FirePosT->position());
  // Handed over before the bomb's first frame, so that it starts homing at once.
  if (AdvBossT) bomb->require<NuclearBomb>().AdvBossT = AdvBossT;
}

void Battleship::hurt(int h) {
  // The HP test also makes sinking a single event: later hits return here, so the wreck and
  // OnGameOver() are not started twice.
  if (HP <= 0 || isBuffShield || !CanvaScr::isRuning) return;
  HP -= h;
  auto* player = object().getComponent<engine::AnimationPlayer>();
  if (HP > 0) {
    startRoutine(HitPause());
    if (player) player->play("BatHit");
  } else {
    if (player) player->play("BatDestroy");
    // The wreck effect rides on the sinking hull.
    engine::GameObject* wreck = spawn(BatDestroyPreT, object().position());
    wreck->setParent(&object(), true);
    destroy(wreck->ref(), kWreckEffectSeconds);
    canScr->OnGameOver();
  }
  showHitText(h);
  // A hit of 50 on 30 points leaves -20: the text has already shown the full -50, and the hull is
  // raised to 0 so that the bar's scale does not turn negative.
  if (HP < 0) HP = 0;
  showHull();
}

void Battleship::showHitText(int h) {
  const engine::Vec3 at = object().position();
  engine::GameObject* layer = canScr->CanvasSceneT.get();
  engine::GameObject* text = spawn(HitBatTextT, at);
  text->setParent(layer, false);
  text->requireChild(0).require<engine::TextLabel>().text = "-" + std::to_string(h);
  // Placed again after the change of parent, so that the final spot does not depend on what
  // setParent() did to it: the ship's x and y, on the layer's own z.
  text->setPosition({at.x, at.y, layer->position().z});
  destroy(text->ref(), kHitTextSeconds);
}

void Battleship::showHull() {
  // Both values are converted first, because 750 / 1000 in integers would be 0 instead of 0.75.
  // IniHP must not be 0.
  canScr->HPBarImageT->setLocalScale({static_cast<float>(HP) / static_cast<float>(IniHP), 1, 1});
}

engine::Routine Battleship::HitPause() {
  isHitPause = true;
  co_await engine::wait(kHitPauseSeconds);
  isHitPause = false;
}

void Battleship::AddBuffs(std::uint8_t inx) {
  if (!CanvaScr::isRuning || HP <= 0) return;
  switch (inx) {
    case kAcceleration:
      // A second pickup restarts the running buff's full length; the speed doubles only once.
      if (timingAcc != 0)
        timingAcc = buffDuration;
      else
        startRoutine(buffAccing());
      break;
    case kNuclearBomb:
      // Adds to the stored stock only; the launch is a separate request through
      // CanvaScr::FireNuclearBomb().
      canScr->NuclearBombBuff();
      break;
    case kRepair:
      // Repair stops at the full hull: 900 + 270 becomes 1000 with the default IniHP.
      HP = std::min(HP + kRepairPoints, IniHP);
      showHull();
      break;
    case kShield:
      if (timingShield != 0)
        timingShield = buffDuration;
      else
        startRoutine(buffShielding());
      break;
    default:
      break;
  }
  if (auto* sound = object().getComponent<engine::AudioSource>()) sound->play();
}

engine::Routine Battleship::buffAccing() {
  return timedBuff(true);
}

engine::Routine Battleship::buffShielding() {
  return timedBuff(false);
}

engine::Routine Battleship::timedBuff(bool isAcc) {
  // A reference to the member, not a copy: when AddBuffs() refills the counter, the countdown
  // already running sees it.
  std::uint8_t& ticks = isAcc ? timingAcc : timingShield;
  const engine::Ref<engine::Image> gauge = isAcc ? canScr->buffAccIma : canScr->buffShieldIma;
  const engine::ObjectRef visual = isAcc ? batBuffAccG : batBuffShieldG;
  if (isAcc)
    moveSpeed *= 2;
  else
    isBuffShield = true;
  // From here a nonzero counter marks the buff as running, and AddBuffs() refills it instead of
  // starting a second routine. The default 20 ticks of 0.5 s last 10 s. buffDuration must be at
  // least 1, since the first decrement from 0 would wrap the byte to 255.
  ticks = buffDuration;
  gauge->object().setActive(true);
  visual->setActive(true);
  gauge->fillAmount = 1;
  co_await engine::wait(kBuffTickSeconds);
  for (;;) {
    // While the home overlay is there the buff stands still, however long the visit lasts.
    if (!canScr->HomeUiTClone) {
      --ticks;
      // After the first of 20 ticks the gauge stands at 19 / 20 = 0.95.
      gauge->fillAmount = static_cast<float>(ticks) / static_cast<float>(buffDuration);
      // The level's end (the running flag cleared) ends the buff at its next tick.
      if (ticks == 0 || !CanvaScr::isRuning) {
        // Halving undoes the doubling exactly in binary floating point, so repeated buffs do not
        // make the speed drift.
        if (isAcc)
          moveSpeed *= 0.5f;
        else
          isBuffShield = false;
        // Needed when the level's end cuts the buff short: a leftover count would make the next
        // pickup refill a countdown that no longer runs.
        ticks = 0;
        gauge->object().setActive(false);
        visual->setActive(false);
        co_return;
      }
    }
    co_await engine::wait(kBuffTickSeconds);
  }
}

std::optional<engine::DataProblem> Battleship::checkData() const {
  // Fireing() takes an entry from this list without testing it, entry 0 even when there are no
  // FirePosTs.
  if (OilDrumPreTs.empty())
    return engine::DataProblem{"OilDrumPreTs", "needs at least one depth-charge template"};
  if (auto empty = engine::emptyEntryIn("OilDrumPreTs", OilDrumPreTs)) return empty;
  // Counted in a byte, as the design has it.
  if (FirePosTs.size() > 255)
    return engine::DataProblem{"FirePosTs", "holds at most 255 fire points"};
  if (auto empty = engine::emptyEntryIn("FirePosTs", FirePosTs)) return empty;
  if (!FirePosT)
    return engine::DataProblem{
        "FirePosT", "is empty: the nuclear bomb (and a volley without FirePosTs) leaves from it"};
  return std::nullopt;
}

IRONWAKE_COMPONENT(Battleship)

}  // namespace game
