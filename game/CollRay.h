#pragma once
// A submarine's sight: a trigger on a direct child of the submarine. Whatever the collision
// layers let touch it makes the submarine fire.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class Submarines;

class CollRay : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<CollRay>& c);
  void onTriggerEnter(engine::Collider2D& other) override;

  /// Remove the sight after its first contact, so the submarine fires one volley only.
  bool isDes = true;

 private:
  engine::Ref<Submarines> submarine;  // found at the first contact
};

}  // namespace game
