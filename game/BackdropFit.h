#pragma once
// Widens the backdrop (sky, sea, seabed, waves) to the camera's view on screens wider than the
// art, so that no empty bars show at the sides; on narrower screens the art stays as drawn.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/sprite.h"

namespace game {

class BackdropFit : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<BackdropFit>& c);
  void awake() override { update(); }
  /// Every frame: a window can be resized, a phone turned.
  void update() override;

  engine::Ref<engine::Camera> camera;
  /// The width of the art in world units, centred on the backdrop's node.
  float artWidth = 24;
};

}  // namespace game
