#pragma once
// The game controller: the hub of the game scene, on its top-level heads-up display object.
//
//   Scene start and level start   start(), LoadBat, StartLeveling, StartLevel
//   Player controls               OnArrDisRight/Left, Fireing, OnFireHold, FireNuclearBomb,
//                                 OnPauseAndPlay; update (held fire, reload ring)
//   Bomb stock                    NuclearBombBuff, FireNuclearBomb
//   Home overlay, first-run guide OpenAndCloseHomeUI, OnGuidesShown, guidesDone
//   Going to the background       onApplicationPause
//   End of a level                OnVictory/VictoryEvent, OnGameOver/GameOverEvent,
//                                 OnWarEnd/WarEndEvent
//
// Sequences that span time are routines of this component, so that they run on the controller's
// own object and outlive whatever asked for them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class Battleship;
class InstantiateEnemys;

/// The keys under which progress and settings live in the preferences store.
namespace keys {
inline constexpr std::string_view Level = "_Level";  ///< int, level to play next
inline constexpr std::string_view Merit = "_Merit";  ///< int, crews of levels won
inline constexpr std::string_view NuclearBombAmount = "_NuclearBombAmount";  ///< int, bomb stock
inline constexpr std::string_view BattleshipIndex = "_BattleshipTs_Inx";     ///< int, 0 to 2
inline constexpr std::string_view MusicVolume = "_backMusicVolume";          ///< float, 0 or 0.3
inline constexpr std::string_view GuidesDone = "_guidesDone";  ///< int 1 once finished
/// "firstClckBat" + ship index (1 or 2): int 1 once that ship has been picked.
inline constexpr std::string_view FirstClickShipPrefix = "firstClckBat";

// The ranges the game reads stored values in (docs/saves.md); a value beyond one reads as its
// nearest end, and the writers never go past them.
inline constexpr int FirstLevel = 1;
/// The kill target (1.3 per level, in floats) stays exact and far from the int range.
inline constexpr int LastLevel = 1'000'000;
inline constexpr int MostMerit = 2'000'000'000;
inline constexpr int MostNuclearBombs = 1'000'000;
inline constexpr float LoudestMusic = 1.0f;
}  // namespace keys

class CanvaScr : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<CanvaScr>& c);

  /// Scene start: screen, time scale, saved progress, the battleship, the first level start.
  std::optional<engine::DataProblem> checkData() const override;
  void start() override;
  /// While the fire control is held: asks for a volley every frame; shows the reload. An upright
  /// screen (the turn-your-phone cover) pauses as going to the background does.
  void update() override;
  /// Going to the background pauses the game as the pause control does, unless something else
  /// holds play already; coming back leaves the pause to the player.
  void onApplicationPause(bool paused) override;

  // --- Controls bound in the scene data ------------------------------------------------------
  void OnArrDisRight(bool isDown);
  void OnArrDisLeft(bool isDown);
  void Fireing();
  /// The fire control held down (true) or let go: while held, a volley is asked for every frame
  /// and the ship's own cadence decides when one leaves.
  void OnFireHold(bool isDown);
  void FireNuclearBomb();
  void OnPauseAndPlay(bool isPause);
  void OpenAndCloseHomeUI(bool isOpen);
  /// The first-run guide came up: play is held as while the home overlay is open.
  void OnGuidesShown();
  /// The first-run guide's finishing control; `obj` is the guide's own object. Play resumes.
  void guidesDone(engine::GameObject* obj);
  /// The result panels' control: the next level (or the same one after a defeat), or a fresh
  /// game scene after long play.
  void StartLevel();

  // --- Called by other components ------------------------------------------------------------
  void NuclearBombBuff();
  void OnVictory(int mannedCount);
  void OnGameOver();
  void OnWarEnd();

  /// A level time as the victory panel shows it: whole minutes, an apostrophe, whole seconds.
  static std::string timeText(float seconds);

  /// The running flag: play input is accepted and moving parts run. Process-wide; a scene
  /// reload leaves it as it was.
  static inline bool isRuning = true;

  // Scene data.
  engine::ObjectRef StartBlackG;
  engine::ObjectRef VictoryUIG;
  engine::ObjectRef gameOverUIG;
  engine::ObjectRef pauseUIG;
  engine::ObjectRef EnemysParentT;
  engine::Ref<engine::TextLabel> killEnemysText;
  engine::Ref<engine::TextLabel> timeCostText;
  engine::Ref<engine::TextLabel> NuclearBombAmountText;
  std::vector<engine::ObjectRef> BattleshipTs;
  engine::ObjectRef HPBarImageT;
  engine::ObjectRef CanvasSceneT;
  engine::Ref<engine::Image> buffAccIma;
  engine::Ref<engine::Image> buffShieldIma;
  engine::Ref<InstantiateEnemys> insEnemys;
  engine::ObjectRef BattleshipPosT;
  engine::Ref<engine::AudioSource> backgroundMusic;
  engine::Ref<engine::AudioSource> Underwater_Audio;
  engine::ObjectRef HomeUIT;
  /// The fire control's reload ring (a radial fill, full just after a volley); may be empty.
  engine::Ref<engine::Image> fireReloadIma;
  /// The bomb control's image, greyed out while the stock is 0; may be empty.
  engine::Ref<engine::Image> bombButIma;

  // Run time.
  int Merit = 0;
  int NuclearBombAmount = 3;
  /// Game-clock seconds at which the level's play began; the level's length after a victory.
  float Timing = 0;
  engine::ObjectRef batCloneT;
  engine::Ref<Battleship> batScr;
  /// While the home overlay is open, the game-clock time it opened; afterwards, the visit's length.
  float HomeStayTime = 0;
  /// The home overlay now shown; empty once it has been removed.
  engine::ObjectRef HomeUiTClone;

 private:
  void LoadBat(int inx);
  void showBombStock();
  bool resultShown() const;
  /// The home overlay is open and not closing.
  bool homeShown() const;
  /// Something other than the pause holds play: a result panel, the home overlay, the guide.
  bool playHeld() const;
  void showReload();

  bool isGuideShown = false;
  bool isFireHeld = false;
  engine::Color bombColor;  // the bomb control's own colour, for when the stock is not 0

  engine::Routine StartLeveling(bool isStart);
  engine::Routine VictoryEvent(int mannedCount);
  engine::Routine GameOverEvent();
  engine::Routine WarEndEvent();
};

}  // namespace game
