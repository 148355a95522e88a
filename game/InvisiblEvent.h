#pragma once
// An edge marker of the battleship: a small renderer beside the hull whose visibility tells the
// ship whether it may sail further toward that side of the screen.
#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class InvisiblEvent : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<InvisiblEvent>& c);
  void onBecameVisible() override;
  void onBecameInvisible() override;

  /// True for the marker at the bow side that stops moves to the right.
  bool isRight = false;

 private:
  void setInView(bool inView);
};

}  // namespace game
