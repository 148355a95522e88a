#pragma once
// The player's battleship: helm (left and right along the surface, stopped at the screen edges by
// its two edge markers), guns (volleys of depth charges in a three-volley cadence), the resets at
// level start and end, the nuclear launch, and its survival: hull points, the hit pause, the
// destruction that hands over to the defeat, and the pickups with their two timed buffs.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class CanvaScr;

class Battleship : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Battleship>& c);

  /// The count step: how many fire positions and charge templates a volley has to choose from.
  std::optional<engine::DataProblem> checkData() const override;
  void awake() override;
  /// The helm step.
  void update() override;

  /// Helm input held (true) or let go; the game controller passes it on only while play runs.
  void OnArrDisRight(bool isDown);
  void OnArrDisLeft(bool isDown);
  /// One fire request: a volley if the ship is afloat and the fire interval has passed.
  void Fireing();
  /// Ends the current burst; armed by each volley as the deferred call "intervalReset".
  void intervalReset();
  /// Stops the ship at the end of a level: helm released, both edges open.
  void OnReset();
  /// Readies the ship for a level after the first: full hull, helm released, edges open.
  void StartLevel();
  /// The nuclear launch from FirePosT, homing on the boss if one is at sea. Refused by a sunk
  /// ship; the game controller has spent the bomb already.
  void FireNuclearBomb();
  /// Damage `h` from an enemy weapon, with its hit text. Ignored once sunk, behind the shield or
  /// while play stands; the hit that sinks the ship starts the defeat.
  void hurt(int h);
  /// A pickup of kind `inx` (1 acceleration, 2 nuclear bomb, 3 repair, 4 shield; any other only
  /// sounds). Ignored by a sunk ship or while play stands.
  void AddBuffs(std::uint8_t inx);

  /// In view, in spite of the name: true while the right (left) edge marker is seen; moving that
  /// way needs it true.
  bool isRightInvisible = true;
  bool isLeftInvisible = true;
  /// The boss's node while a boss is at sea: the nuclear bomb's target.
  engine::ObjectRef AdvBossT;
  engine::Ref<CanvaScr> canScr;

  // Template data.
  int IniHP = 1000;
  int HP = 1000;
  float moveSpeed = 2.0f;       ///< world units per second
  float FireIntervalA = 0.23f;  ///< seconds, after volleys 1 and 2 of every three
  float FireIntervalB = 1.3f;   ///< seconds, after every third volley of a burst
  engine::ObjectRef FirePosT;
  engine::ObjectRef NuclearBombT;
  engine::ObjectRef HitBatTextT;
  engine::ObjectRef BatDestroyPreT;
  engine::ObjectRef batBuffAccG;
  engine::ObjectRef batBuffShieldG;
  std::vector<engine::ObjectRef> FirePosTs;
  std::vector<engine::ObjectRef> OilDrumPreTs;

  // Run time.
  /// Ticks of 0.5 s left of each timed buff; 0 while it is not running.
  std::uint8_t timingAcc = 0;
  std::uint8_t timingShield = 0;
  std::uint8_t buffDuration = 20;  ///< ticks in a full buff
  bool isBuffShield = false;
  bool isHitPause = false;
  bool isDisRight = false;
  bool isDisLeft = false;
  float nextFire = 0;  ///< game-clock seconds; the clock must pass it for the next volley
  float FireIntervalTmp = 0.23f;
  float nextCount = 1.0f;  ///< number of the next volley within the burst, from 1
  std::uint8_t FirePosL = 0;
  std::uint8_t OilDrumPreL = 0;

 private:
  void showHull();
  void showHitText(int h);
  engine::Routine HitPause();
  engine::Routine buffAccing();
  engine::Routine buffShielding();
  /// The countdown both timed buffs share; `isAcc` picks the acceleration's ticks, gauge and
  /// visual and its speed change, or else the shield's.
  engine::Routine timedBuff(bool isAcc);
};

}  // namespace game
