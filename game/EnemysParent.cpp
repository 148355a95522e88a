/*
 * Carries a level from its first counted sinking to its victory. OnEnemysDeath adds up sinkings
 * and crews until the count passes the target, then starts BossScene, which stops the wave spawner
 * and places one or two bosses under this node. WaitingVictory then watches the node's children,
 * so whatever should delay the victory has to be parented here. The node switches itself off after
 * reporting, and onEnable clears the counts when it is switched on again.
 */
#include "game/EnemysParent.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/random.h"
#include "game/BossSpacing.h"
#include "game/CanvaScr.h"
#include "game/InstantiateEnemys.h"

namespace game {

namespace {
// From this level on a second boss follows the first; from kLaterBossLevel on it is a later type.
constexpr int kSecondBossLevel = 22;
constexpr int kLaterBossLevel = 35;
}  // namespace

void EnemysParent::declare(engine::ClassBuilder<EnemysParent>& c) {
  c.required("insEnemysG", &EnemysParent::insEnemysG)
      .required("insBossPos", &EnemysParent::insBossPos)
      .required("SubmarineBossTs", &EnemysParent::SubmarineBossTs)
      .field("TargetKill", &EnemysParent::TargetKill)
      .required("CanvasSceneRecT", &EnemysParent::CanvasSceneRecT)
      .required("gameOverUIG", &EnemysParent::gameOverUIG)
      .required("canScr", &EnemysParent::canScr)
      .method("OnEnemysDeath", &EnemysParent::OnEnemysDeath);
  c.state("deathCount", &EnemysParent::deathCount).state("mannedCount", &EnemysParent::mannedCount);
}

void EnemysParent::onEnable() {
  deathCount = 0;
  mannedCount = 0;
}

void EnemysParent::OnEnemysDeath(int manned) {
  // Once the boss phase has begun nothing more counts, the bosses included.
  if (deathCount > TargetKill) return;
  ++deathCount;
  mannedCount += manned;
  // With a target of 10 the eleventh sinking gets here; the count then stays at 11, so the guard
  // above turns later calls away and the phase starts once.
  if (deathCount > TargetKill) startRoutine(BossScene());
}

void EnemysParent::spawnBoss(std::size_t entry) {
  const float r1 = random().value();
  const float r2 = random().value();
  const engine::Vec3 drawn = insBossPos->transformPoint({0, r1 - 0.5f, r2 - 0.5f});
  engine::GameObject* boss = spawn(SubmarineBossTs[entry], BossSpacing::clear(drawn, object()));
  boss->setParent(&object(), true);
}

engine::Routine EnemysParent::BossScene() {
  insEnemysG->setActive(false);
  co_await engine::wait(5);
  spawnBoss(0);
  const int level = insEnemysG->require<InstantiateEnemys>().Level;
  if (level < kSecondBossLevel) {
    co_await engine::wait(5);
  } else {
    std::size_t second = 0;
    // Levels 22 to 34 repeat entry 0. Level 35 gives 35 / 5 - 6 = 1, level 40 gives 2, and the cap
    // holds higher levels at the last entry.
    if (level >= kLaterBossLevel)
      second = static_cast<std::size_t>(
          std::min(level / 5 - 6, static_cast<int>(SubmarineBossTs.size()) - 1));
    co_await engine::wait(random().range(3.0f, 7.0f));
    spawnBoss(second);
    co_await engine::wait(5);
  }
  startRoutine(WaitingVictory());
}

engine::Routine EnemysParent::WaitingVictory() {
  co_await engine::nextFrame();
  while (object().childCount() > 0 && !gameOverUIG->activeSelf()) co_await engine::nextFrame();
  if (gameOverUIG->activeSelf()) co_return;
  co_await engine::wait(2);
  // The defeat panel may have come up during the two seconds, so it is checked again.
  if (gameOverUIG->activeSelf()) co_return;
  canScr->OnVictory(mannedCount);
  object().setActive(false);
}

std::optional<engine::DataProblem> EnemysParent::checkData() const {
  // Every boss phase spawns entry 0, so an empty list would be indexed out of range.
  if (SubmarineBossTs.empty())
    return engine::DataProblem{"SubmarineBossTs", "needs at least one boss template"};
  return engine::emptyEntryIn("SubmarineBossTs", SubmarineBossTs);
}

IRONWAKE_COMPONENT(EnemysParent)

}  // namespace game
