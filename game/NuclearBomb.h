#pragma once
// The battleship's nuclear bomb. Launched with a boss at sea, it homes on the boss and goes off
// when it reaches it (or where it is once the boss is gone); otherwise it drops into the water
// and goes off below a fixed depth. The blast deals 1000 to every submarine whose collider
// reaches into a circle of radius 10 around it.
#include "engine/component.h"
#include "engine/physics/rigidbody.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class NuclearBomb : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<NuclearBomb>& c);
  /// Creation, after the launching ship has handed over the boss: homing or the fall.
  void start() override;

  // Template data.
  engine::ObjectRef explPreG;
  engine::ObjectRef UnderwaterExplPreG;

  /// The boss to home on, written by the launching ship right after the spawn; empty when no
  /// boss was at sea.
  engine::ObjectRef AdvBossT;
  /// The bomb's own body, whose gravity the routines switch.
  engine::Ref<engine::Rigidbody2D> rig;

 private:
  engine::Routine WaitingExp();
  engine::Routine moveToBossing();
  engine::Routine ExplEff();
};

}  // namespace game
