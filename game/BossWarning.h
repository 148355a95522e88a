#pragma once
// The boss warning: shown for a few seconds from the sinking that starts the boss phase, while
// the bosses are on their way.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class EnemysParent;

class BossWarning : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<BossWarning>& c);
  void update() override;

  engine::Ref<EnemysParent> group;
  /// The warning itself, hidden in the scene data.
  engine::ObjectRef warning;
  /// Game-clock seconds the warning stays: the first boss comes 5 s after the phase begins.
  float seconds = 5;

 private:
  bool wasBossPhase_ = false;
  float hideAt_ = 0;
};

}  // namespace game
