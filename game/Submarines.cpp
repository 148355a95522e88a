#include "game/Submarines.h"

#include <string>

#include "engine/animation.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"

namespace game {

namespace {
// Crews above this are large submarines: their wreck falls freely and their count shows in red.
constexpr int kLargeCrew = 10;
constexpr engine::Color kLargeCrewColor{1, 0.145f, 0, 1};
constexpr float kSinkingSeconds = 1.5f;
constexpr float kCrewTextSeconds = 1;
}  // namespace

void Submarines::declare(engine::ClassBuilder<Submarines>& c) {
  c.field("isAdvBoss", &Submarines::isAdvBoss)
      .field("HP", &Submarines::HP)
      .field("Manned", &Submarines::Manned)
      .field("speed", &Submarines::speed)
      .field("torpedoPreT", &Submarines::torpedoPreT)
      .required("MannedTextRecT", &Submarines::MannedTextRecT)
      .required("firePoss", &Submarines::firePoss)
      .required("buffTs", &Submarines::buffTs)
      .method("hurt", &Submarines::hurt)
      .method("Fireing", &Submarines::Fireing);
  c.state("nextFire", &Submarines::nextFire);
}

void Submarines::start() {
  // With no ship at sea (it sank while a charge was still falling) there is no one to tell.
  if (engine::GameObject* player = isAdvBoss ? findWithTag("Player") : nullptr)
    player->require<Battleship>().AdvBossT = object().ref();
  startRoutine(moveing());
}

engine::Routine Submarines::moveing() {
  for (;;) {
    // The step is one frame's worth of travel although steps come 0.025 s apart at the most, so
    // at frame rates above 40 a submarine covers less than `speed` per second.
    if (CanvaScr::isRuning) object().translate({speed * clock().deltaTime(), 0, 0});
    co_await engine::wait(0.025);
  }
}

void Submarines::launchFrom(engine::ObjectRef firePoint) {
  spawn(torpedoPreT, firePoint->position(), firePoint->eulerAngles());
}

void Submarines::Fireing() {
  if (nextFire > clock().time()) return;
  nextFire = clock().time() + 1;
  if (firePoss.size() == 1)
    launchFrom(firePoss[0]);
  else if (firePoss.size() >= 2)
    startRoutine(SuccessivelyFire(static_cast<int>(firePoss.size())));
}

engine::Routine Submarines::SuccessivelyFire(int total) {
  for (int index = 0; index < total; ++index) {
    launchFrom(firePoss[static_cast<std::size_t>(index)]);
    if (index + 1 < total) co_await engine::wait(0.2);
  }
}

void Submarines::hurt(int h) {
  if (HP <= 0) return;
  HP -= h;
  auto* player = object().getComponent<engine::AnimationPlayer>();
  if (HP > 0) {
    if (player) player->play("SubHit");
    return;
  }
  if (Manned > kLargeCrew)
    object().getComponent<engine::Rigidbody2D>()->constraints = ~engine::constraints::FreezeAll;
  if (player) player->play("SubDestroy");
  object().requireParent().require<EnemysParent>().OnEnemysDeath(Manned);
  showCrew();
  if (random().range(0, 8) == 0) {
    const int index = random().range(0, 4);
    spawn(buffTs[static_cast<std::size_t>(index)], object().position());
  }
  destroy(object().ref(), kSinkingSeconds);
}

void Submarines::showCrew() {
  const engine::Vec3 at = object().position();
  engine::GameObject* layer =
      object().requireParent().require<EnemysParent>().CanvasSceneRecT.get();
  engine::GameObject* crewText = spawn(MannedTextRecT, at);
  crewText->setParent(layer, false);
  auto& label = crewText->requireChild(0).require<engine::TextLabel>();
  label.text = "+" + std::to_string(Manned);
  if (Manned > kLargeCrew) label.color = kLargeCrewColor;
  crewText->setPosition({at.x, at.y, layer->position().z});
  destroy(crewText->ref(), kCrewTextSeconds);
}

std::optional<engine::DataProblem> Submarines::checkData() const {
  // A drop draws one of four pickups.
  if (buffTs.size() < 4)
    return engine::DataProblem{"buffTs",
                               "needs 4 pickup templates, has " + std::to_string(buffTs.size())};
  if (auto empty = engine::emptyEntryIn("buffTs", buffTs)) return empty;
  return engine::emptyEntryIn("firePoss", firePoss);
}

IRONWAKE_COMPONENT(Submarines)

}  // namespace game
