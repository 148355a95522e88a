#pragma once
// HomeUI: the home menu, the overlay that the game controller spawns under its own node. The
// player picks one of the three battleships, switches the music, closes the menu, quits, opens
// the store page or the leaderboard. Ships 1 and 2 wear a NEW marker until first picked.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class CanvaScr;

class HomeUI : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<HomeUI>& c);
  /// The overlay's creation steps. In start rather than awake: the controller puts the copy
  /// under its node only after spawning it, and `canScr` is looked up from that hierarchy's root.
  void start() override;

  /// A ship button, inx 0, 1 or 2: the ship in use closes the menu; another is stored and the
  /// game scene is loaded afresh with it.
  void OnSwtchBat(int inx);
  /// A menu button: 1 close, 2 music, 3 leaderboard, 4 quit, 5 store page; others do nothing.
  void OnMenuBut(int inx);

  /// The NEW markers by ship index; entries 1 and 2 are used, hidden in the template.
  std::vector<engine::ObjectRef> NewTextGs;
  /// The music button's image, showing `musicSprA` with the music on, `musicSprB` with it off.
  engine::Ref<engine::Image> musicButIma;
  std::string musicSprA;
  std::string musicSprB;

 private:
  void OnNoMusic();
  void closeHome();

  /// The game controller: the CanvaScr on the root of the overlay's hierarchy.
  engine::Ref<CanvaScr> canScr;
  /// True while the music is switched off.
  bool isNoMusic = false;
};

}  // namespace game
