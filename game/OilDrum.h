#pragma once
// A depth charge: sinks under its body's gravity while rocking, and goes off at its first
// collision contact, damaging the submarine it touched.
#include "engine/component.h"
#include "engine/physics/rigidbody.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class OilDrum : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<OilDrum>& c);
  /// The creation step: takes the body and starts rocking.
  void awake() override;
  void onCollisionEnter(const engine::Collision2D& collision) override;

  engine::Ref<engine::Rigidbody2D> rig;
  /// Rocking clock: the frame times of the rocking steps so far, in seconds.
  float time = 0;
  /// Damage dealt to a submarine on contact.
  int power = 100;
  /// Explosion effect, shown where the charge goes off.
  engine::ObjectRef explPreT;

 private:
  engine::Routine pingpongAng();
  void explode();
};

}  // namespace game
