#pragma once
// The enemy group: its node is the parent of every submarine in play. It counts the level's
// sinkings against the kill target, runs the boss phase once the target is passed, and hands
// the victory to the game controller when the sea is empty.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class CanvaScr;

class EnemysParent : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<EnemysParent>& c);
  /// A level begins: the counts start from 0.
  std::optional<engine::DataProblem> checkData() const override;
  void onEnable() override;

  /// A submarine of the group sank with a crew of `manned`.
  void OnEnemysDeath(int manned);

  /// The wave spawner's object.
  engine::ObjectRef insEnemysG;
  /// The boss spawn area.
  engine::ObjectRef insBossPos;
  /// Boss types: entry 0 opens every boss phase; from level 35 on the second boss comes later.
  std::vector<engine::ObjectRef> SubmarineBossTs;
  /// The kill target, written by the wave spawner at each wave's start.
  int TargetKill = 10;
  /// Where sinking submarines place their crew texts.
  engine::ObjectRef CanvasSceneRecT;
  int deathCount = 0;
  int mannedCount = 0;
  /// The defeat panel: while it shows, the level is lost and no victory is declared.
  engine::ObjectRef gameOverUIG;
  engine::Ref<CanvaScr> canScr;

 private:
  void spawnBoss(std::size_t entry);
  engine::Routine BossScene();
  engine::Routine WaitingVictory();
};

}  // namespace game
