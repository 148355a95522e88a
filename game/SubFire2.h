#pragma once
// A submarine's timed fire control, on a node of its own whose direct children are its fire
// points. It opens fire 1 to 3 s after the submarine appears and then every 4 s while play runs:
// a fixed volley along the fire points' own angles, a volley aimed as one through an aim node,
// or an aimed salvo in which each fire point in turn is aimed at the battleship and fires.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class SubFire2 : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<SubFire2>& c);
  /// Starts the timed fire.
  void start() override;

  // Template data.
  /// Fire aimed salvos; the aim node is then ignored.
  bool isLookAtPlayer = false;
  /// The weapon every fire point launches.
  engine::ObjectRef torpedoPreT;
  /// The aim node, may be empty: turned toward the battleship before each volley, its local
  /// angles copied to every fire point.
  engine::ObjectRef LookAtPlayerT;

  /// The battleship's node, found once after the first wait when an aiming mode is in use.
  engine::ObjectRef PlayerT;

 private:
  void launchFrom(const engine::GameObject& firePoint);
  /// Turns `node` so that its up axis points at the battleship, if there is one to aim at.
  void aimAtPlayer(engine::GameObject& node) const;
  engine::Routine timedFire();
  engine::Routine SuccessivelyFire();
};

}  // namespace game
