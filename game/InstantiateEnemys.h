#pragma once
// The wave spawner: turns the level number into the level's stream of submarines and its kill
// target. Its object's children are the spawn areas; activating the object starts a level's wave
// and deactivating it ends the wave.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class InstantiateEnemys : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<InstantiateEnemys>& c);
  /// A level's wave begins: the level, the label, and the spawning routine.
  std::optional<engine::DataProblem> checkData() const override;
  void onEnable() override;

  /// The template index of the next spawn, drawn from the runtime's random source in the order
  /// a spawn draws (after the run's values have been worked out by the routine's first step).
  int drawTemplateIndex();

  /// The current level, from 1. Read from the store at the first activation in a scene.
  int Level = 1;
  engine::ObjectRef EnemysParentT;
  engine::Ref<engine::TextLabel> levelText;
  /// Submarine types by index: 0 and 1 basic, 2 and up advanced. Template i spawns in child i / 3.
  std::vector<engine::ObjectRef> SubmarineTs;

  // Run time.
  bool isStart = true;
  /// Upper bound of the wait between two spawns, in seconds.
  float maxRange = 8.0f;
  // Worked out from Level at each run's first step.
  int maxInx = 0;     ///< how many template indexes are in play
  float maxAdv = 0;   ///< range of the draw between a basic and an advanced type
  int minAdvInx = 4;  ///< lower bound of the draw that picks an advanced type

 private:
  void showLevel();
  void spawnOne();
  engine::Routine insEnemysing();
};

}  // namespace game
