#pragma once
// An enemy submarine, on the root of each submarine copy (a direct child of the enemy group):
// cruising, firing from its fire points, damage, and sinking with its crew text and its
// occasional pickup.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class Submarines : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Submarines>& c);
  /// Creation: a boss registers as the battleship's nuclear target; cruising starts.
  std::optional<engine::DataProblem> checkData() const override;
  void start() override;

  /// Damage `h`. A sinking submarine ignores it, so each sinking is reported once.
  void hurt(int h);
  /// A volley from the fire points, unless one left less than a second ago.
  void Fireing();

  // Template data.
  bool isAdvBoss = false;
  int HP = 100;
  /// Crew count: added to the level's merit when sunk. Above 10 marks a large submarine.
  int Manned = 2;
  /// Distance per second of frame time along the node's own x axis (sign included).
  float speed = 3.8f;
  engine::ObjectRef torpedoPreT;
  engine::ObjectRef MannedTextRecT;
  std::vector<engine::ObjectRef> firePoss;
  /// Pickup templates; a sinking draws among the first four.
  std::vector<engine::ObjectRef> buffTs;

  /// Game-clock seconds before which a new volley is refused.
  float nextFire = 0;

 private:
  void launchFrom(engine::ObjectRef firePoint);
  void showCrew();
  engine::Routine moveing();
  engine::Routine SuccessivelyFire(int total);
};

}  // namespace game
