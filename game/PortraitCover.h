#pragma once
// The game is played on a landscape screen: on a screen taller than wide, a cover asks the
// player to turn the phone, in place of a layout that does not fit. It follows the screen's
// shape every frame, so turning the phone takes it away.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace game {

class PortraitCover : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<PortraitCover>& c);
  void awake() override { update(); }
  void update() override;

  /// The cover, hidden in the scene data; it takes every press while it shows, and with a UiPanel
  /// of its own every key too (the pause panel beneath must not resume a level it hides).
  engine::ObjectRef cover;
};

}  // namespace game
