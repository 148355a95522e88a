#pragma once
// An enemy weapon: a torpedo, a mine or a nuclear torpedo, by its template's flags. It travels
// along its own up axis, may drift toward the battleship's side or weave, reacts when it leaves
// the water, and is removed shortly after it touches anything solid; touching the battleship
// damages it.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class torpedo : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<torpedo>& c);
  /// Creation: travel, and the drift or the weave if the template asks for them.
  void start() override;
  void onCollisionEnter(const engine::Collision2D& collision) override;
  /// Leaving the trigger area of "waterSurface": surfacing.
  void onTriggerExit(engine::Collider2D& other) override;

  // Template data.
  bool isTrackEnable = false;
  bool isPingPong = false;
  bool isMine = false;
  /// Blast on surfacing; wins over isMine.
  bool isNuclear = false;
  /// Damage to the battleship, by a hit or by the blast.
  int power = 100;
  /// Distance per second of frame time along the own up axis; doubled on each surfacing of a
  /// plain torpedo, brought toward 0 for a surfaced mine.
  float speed = 3.8f;
  engine::ObjectRef explPreT;

 private:
  void showExplosion();
  engine::Routine moveing();
  engine::Routine tracking();
  engine::Routine pingpongAng();
  engine::Routine speedLerp();
  engine::Routine ExplEff();
};

}  // namespace game
