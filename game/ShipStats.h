#pragma once
// The home menu's ship cards: each ship's hull points and speed, read from its battleship
// template, and a mark on the ship in use. Also the merit earned so far.
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class ShipStats : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<ShipStats>& c);
  /// In start, as the menu's own creation steps: the menu is under the game controller by then.
  void start() override { show(); }
  /// Again when the player picks another language in the menu.
  void update() override;

  /// By ship index: the label for the hull points and the one for the speed.
  std::vector<engine::Ref<engine::TextLabel>> hullTexts;
  std::vector<engine::Ref<engine::TextLabel>> speedTexts;
  /// By ship index: the mark shown on the card of the ship in use, hidden in the template.
  std::vector<engine::ObjectRef> chosenMarks;
  engine::Ref<engine::TextLabel> meritText;

 private:
  void show();
  int shownRevision_ = -1;
};

}  // namespace game
