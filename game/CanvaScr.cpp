#include "game/CanvaScr.h"

#include <algorithm>
#include <cmath>

#include "engine/animation.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "game/Battleship.h"
#include "game/GameCenterManager.h"
#include "game/InstantiateEnemys.h"

namespace game {

namespace {
// A game scene played longer than this is loaded afresh at the next level start, so that a long
// session starts again from a clean scene.
constexpr float kLongPlaySeconds = 600;
constexpr float kDefaultMusicVolume = 0.3f;
constexpr int kGameScene = 1;
}  // namespace

void CanvaScr::declare(engine::ClassBuilder<CanvaScr>& c) {
  c.required("StartBlackG", &CanvaScr::StartBlackG)
      .required("VictoryUIG", &CanvaScr::VictoryUIG)
      .required("gameOverUIG", &CanvaScr::gameOverUIG)
      .required("pauseUIG", &CanvaScr::pauseUIG)
      .required("EnemysParentT", &CanvaScr::EnemysParentT)
      .required("killEnemysText", &CanvaScr::killEnemysText)
      .required("timeCostText", &CanvaScr::timeCostText)
      .required("NuclearBombAmountText", &CanvaScr::NuclearBombAmountText)
      .required("BattleshipTs", &CanvaScr::BattleshipTs)
      .required("HPBarImageT", &CanvaScr::HPBarImageT)
      .required("CanvasSceneT", &CanvaScr::CanvasSceneT)
      .required("buffAccIma", &CanvaScr::buffAccIma)
      .required("buffShieldIma", &CanvaScr::buffShieldIma)
      .required("insEnemys", &CanvaScr::insEnemys)
      .required("BattleshipPosT", &CanvaScr::BattleshipPosT)
      .required("backgroundMusic", &CanvaScr::backgroundMusic)
      .required("Underwater_Audio", &CanvaScr::Underwater_Audio)
      .required("HomeUIT", &CanvaScr::HomeUIT)
      .field("fireReloadIma", &CanvaScr::fireReloadIma)
      .field("bombButIma", &CanvaScr::bombButIma)
      .method("OnArrDisRight", &CanvaScr::OnArrDisRight)
      .method("OnArrDisLeft", &CanvaScr::OnArrDisLeft)
      .method("Fireing", &CanvaScr::Fireing)
      .method("OnFireHold", &CanvaScr::OnFireHold)
      .method("FireNuclearBomb", &CanvaScr::FireNuclearBomb)
      .method("OnPauseAndPlay", &CanvaScr::OnPauseAndPlay)
      .method("OpenAndCloseHomeUI", &CanvaScr::OpenAndCloseHomeUI)
      .method("OnGuidesShown", &CanvaScr::OnGuidesShown)
      .method("guidesDone", &CanvaScr::guidesDone)
      .method("StartLevel", &CanvaScr::StartLevel)
      .method("NuclearBombBuff", &CanvaScr::NuclearBombBuff)
      .method("OnVictory", &CanvaScr::OnVictory)
      .method("OnGameOver", &CanvaScr::OnGameOver)
      .method("OnWarEnd", &CanvaScr::OnWarEnd);
  c.state("isRuning", &CanvaScr::isRuning)
      .state("Merit", &CanvaScr::Merit)
      .state("NuclearBombAmount", &CanvaScr::NuclearBombAmount)
      .state("Timing", &CanvaScr::Timing)
      .state("HomeStayTime", &CanvaScr::HomeStayTime)
      .state("batCloneT", &CanvaScr::batCloneT)
      .state("batScr", &CanvaScr::batScr)
      .state("HomeUiTClone", &CanvaScr::HomeUiTClone)
      .state("isFireHeld", &CanvaScr::isFireHeld);
}

void CanvaScr::start() {
  engine::Platform& platform = runtime().platform();
  platform.setKeepScreenOn(true);
  platform.setMultiTouch(true);
  mutableClock().setTimeScale(1);
  if (prefs().hasKey(keys::NuclearBombAmount))
    NuclearBombAmount = prefs().getInt(keys::NuclearBombAmount, 0, keys::MostNuclearBombs);
  if (const engine::Image* bomb = bombButIma.get()) bombColor = bomb->color;
  showBombStock();
  if (prefs().hasKey(keys::Merit)) Merit = prefs().getInt(keys::Merit, 0, keys::MostMerit);
  LoadBat(prefs().getInt(keys::BattleshipIndex));
  backgroundMusic->volume = prefs().hasKey(keys::MusicVolume)
                                ? prefs().getFloat(keys::MusicVolume, 0, keys::LoudestMusic)
                                : kDefaultMusicVolume;
  startRoutine(StartLeveling(true));
}

void CanvaScr::LoadBat(int inx) {
  // Only the home menu writes the ship index; anything else in the store (an edited or older
  // save) sails the first ship rather than none.
  if (inx < 0 || inx >= static_cast<int>(BattleshipTs.size())) inx = 0;
  engine::GameObject* ship =
      spawn(BattleshipTs[static_cast<std::size_t>(inx)], BattleshipPosT->position());
  batCloneT = ship->ref();
  batScr = ship->getComponent<Battleship>();
  batScr->canScr = this;
}

engine::Routine CanvaScr::StartLeveling(bool isStart) {
  StartBlackG->setActive(true);
  mutableClock().setTimeScale(1);
  if (!isStart) {
    gameOverUIG->setActive(false);
    VictoryUIG->setActive(false);
    co_await engine::wait(0.25);
    batCloneT->setPosition(BattleshipPosT->position());
    batCloneT->setEulerAngles({0, 0, 0});
    batScr->StartLevel();
    EnemysParentT->setActive(true);
    Underwater_Audio->play();
  }
  insEnemys->object().setActive(true);
  Timing = clock().time();
  isRuning = true;
  co_await engine::wait(1.75);
  backgroundMusic->play();
  StartBlackG->setActive(false);
}

void CanvaScr::StartLevel() {
  if (clock().timeSinceSceneLoad() > kLongPlaySeconds) {
    runtime().requestSceneLoad(kGameScene);
    return;
  }
  startRoutine(StartLeveling(false));
}

// The controls test the ship as well as the flag: the flag outlives a scene, so it may be set
// before this scene's ship exists.
void CanvaScr::OnArrDisRight(bool isDown) {
  if (Battleship* ship = batScr.get(); ship && isRuning) ship->OnArrDisRight(isDown);
}

void CanvaScr::OnArrDisLeft(bool isDown) {
  if (Battleship* ship = batScr.get(); ship && isRuning) ship->OnArrDisLeft(isDown);
}

void CanvaScr::Fireing() {
  if (Battleship* ship = batScr.get(); ship && isRuning) ship->Fireing();
}

void CanvaScr::OnFireHold(bool isDown) {
  isFireHeld = isDown;
  if (isDown) Fireing();
}

void CanvaScr::update() {
  // A phone held upright shows the turn-your-phone cover, which hides the sea and takes every
  // press: play must not run on behind it, so an upright screen pauses as going away does.
  const engine::ScreenSize screen = runtime().platform().screenSize();
  if (screen.height > screen.width) onApplicationPause(true);
  if (isFireHeld) Fireing();
  showReload();
}

void CanvaScr::showReload() {
  engine::Image* ring = fireReloadIma.get();
  if (!ring) return;
  const Battleship* ship = batScr.get();
  const float left = ship && ship->FireIntervalTmp > 0
                         ? (ship->nextFire - clock().time()) / ship->FireIntervalTmp
                         : 0.0f;
  ring->fillAmount = std::clamp(left, 0.0f, 1.0f);
}

void CanvaScr::showBombStock() {
  NuclearBombAmountText->text = "x" + std::to_string(NuclearBombAmount);
  if (engine::Image* bomb = bombButIma.get())
    bomb->color = NuclearBombAmount > 0 ? bombColor : engine::Color{0.45f, 0.45f, 0.45f, 0.6f};
}

void CanvaScr::NuclearBombBuff() {
  NuclearBombAmount = std::min(NuclearBombAmount + 1, keys::MostNuclearBombs);
  prefs().setInt(keys::NuclearBombAmount, NuclearBombAmount);
  showBombStock();
}

void CanvaScr::FireNuclearBomb() {
  if (!batScr || !isRuning || NuclearBombAmount < 1) return;
  // Spent and stored before the ship is asked: whether a bomb leaves is the ship's decision.
  --NuclearBombAmount;
  prefs().setInt(keys::NuclearBombAmount, NuclearBombAmount);
  showBombStock();
  batScr->FireNuclearBomb();
}

void CanvaScr::OnPauseAndPlay(bool isPause) {
  if (isPause) {
    pauseUIG->setActive(true);
    backgroundMusic->pause();
    mutableClock().setTimeScale(0);
  } else {
    pauseUIG->setActive(false);
    mutableClock().setTimeScale(1);
    backgroundMusic->play();
  }
}

void CanvaScr::OnGuidesShown() {
  if (!playHeld()) isRuning = false;
  isGuideShown = true;
}

void CanvaScr::guidesDone(engine::GameObject* obj) {
  prefs().setInt(keys::GuidesDone, 1);
  if (obj) destroy(obj->ref());
  if (!isGuideShown) return;
  isGuideShown = false;
  if (!playHeld()) isRuning = true;
}

bool CanvaScr::resultShown() const {
  return VictoryUIG->activeSelf() || gameOverUIG->activeSelf();
}

bool CanvaScr::homeShown() const {
  const engine::GameObject* overlay = HomeUiTClone.get();
  if (!overlay) return false;
  const auto* player = overlay->getComponent<engine::AnimationPlayer>();
  return !player || player->currentState() != "CloseHome";
}

bool CanvaScr::playHeld() const {
  return resultShown() || homeShown() || isGuideShown;
}

void CanvaScr::onApplicationPause(bool paused) {
  if (paused && !pauseUIG->activeSelf() && !playHeld()) OnPauseAndPlay(true);
}

void CanvaScr::OpenAndCloseHomeUI(bool isOpen) {
  if (isOpen) {
    if (!resultShown()) isRuning = false;
    backgroundMusic->mute = true;
    HomeStayTime = clock().time();
    engine::GameObject* overlay = spawn(HomeUIT, object().position());
    HomeUiTClone = overlay->ref();
    overlay->setParent(&object(), false);
    overlay->setLocalPosition({0, 0, 0});
    return;
  }
  // Only an open overlay can be closed; one already closing counts as gone, so a second tap on
  // its close button does not spoil the time account.
  engine::GameObject* overlay = HomeUiTClone.get();
  if (!overlay) return;
  auto* player = overlay->getComponent<engine::AnimationPlayer>();
  if (player && player->currentState() == "CloseHome") return;
  if (player) player->play("CloseHome");
  // Real time: a menu opened over the pause must still go while the game clock stands still.
  destroy(HomeUiTClone, 0.25f, engine::TimeBase::Real);
  backgroundMusic->mute = false;
  HomeStayTime = clock().time() - HomeStayTime;
  if (!resultShown() && !isGuideShown) isRuning = true;
}

void CanvaScr::OnVictory(int mannedCount) {
  startRoutine(VictoryEvent(mannedCount));
}

engine::Routine CanvaScr::VictoryEvent(int mannedCount) {
  isRuning = false;
  backgroundMusic->pause();
  VictoryUIG->setActive(true);
  killEnemysText->text = std::to_string(mannedCount);
  // Won with the home menu open (its last sinking just before the menu was opened): the account
  // still holds the opening time, so the level's time runs up to that opening, never below 0.
  // The rest of that visit falls after the victory, as a visit over the victory panel does: the
  // account starts it now, so that closing the menu leaves its length there and not the clock's
  // whole time, which the next level's time would lose.
  const bool wonInMenu = homeShown();
  const float levelTime =
      wonInMenu ? std::max(0.0f, HomeStayTime - Timing) : clock().time() - Timing - HomeStayTime;
  Timing = levelTime;
  timeCostText->text = timeText(levelTime);
  HomeStayTime = wonInMenu ? clock().time() : 0;
  // The merit and the level it was won at reach the file in one write: a game closed or killed
  // in between must not credit the level's crew again when the level is won once more.
  engine::Preferences::WriteGroup meritWithLevel = prefs().holdWrites();
  Merit = static_cast<int>(
      std::min<long long>(static_cast<long long>(Merit) + mannedCount, keys::MostMerit));
  prefs().setInt(keys::Merit, Merit);
  batScr->OnReset();
  co_await engine::wait(0.25);
  if (auto* boards = object().getComponent<GameCenterManager>()) {
    boards->ReportScore(boards->levelBoardId, insEnemys->Level);
    boards->ReportScore(boards->meritBoardId, Merit);
  }
  co_await engine::wait(0.25);
  insEnemys->Level = std::min(insEnemys->Level + 1, keys::LastLevel);
  prefs().setInt(keys::Level, insEnemys->Level);
  meritWithLevel.commit();
}

std::string CanvaScr::timeText(float seconds) {
  const int minutes = static_cast<int>(seconds / 60.0f);
  const int rest = static_cast<int>(std::fmod(seconds, 60.0f));
  return std::to_string(minutes) + "'" + std::to_string(rest);
}

void CanvaScr::OnGameOver() {
  startRoutine(GameOverEvent());
}

engine::Routine CanvaScr::GameOverEvent() {
  gameOverUIG->setActive(true);
  backgroundMusic->pause();
  Underwater_Audio->pause();
  insEnemys->object().setActive(false);
  co_await engine::wait(0.2);
  batScr->OnReset();
  mutableClock().setTimeScale(0.8f);
  // The sinking body: heavy and strongly damped, so the hull settles slowly under gravity.
  auto& sinking = batCloneT->addComponent<engine::Rigidbody2D>();
  sinking.mass = 500;
  sinking.drag = 60;
  co_await engine::wait(0.5);
  mutableClock().setTimeScale(0.7f);
  co_await engine::wait(0.3);
  mutableClock().setTimeScale(0.4f);
  co_await engine::wait(0.2);
  mutableClock().setTimeScale(0.2f);
}

void CanvaScr::OnWarEnd() {
  startRoutine(WarEndEvent());
}

engine::Routine CanvaScr::WarEndEvent() {
  isRuning = false;
  // Removals wait for the end of the frame, so the child list stays as it is while we walk it.
  for (engine::GameObject* submarine : EnemysParentT->children()) destroy(submarine->ref());
  for (engine::GameObject* leftover : runtime().scene().findAllWithTag("Finish"))
    destroy(leftover->ref());
  mutableClock().setTimeScale(1);
  EnemysParentT->setActive(false);
  if (auto* sinking = batCloneT->getComponent<engine::Rigidbody2D>())
    destroyComponent(engine::ComponentRef(sinking));
  co_return;
}

std::optional<engine::DataProblem> CanvaScr::checkData() const {
  if (BattleshipTs.empty())
    return engine::DataProblem{"BattleshipTs", "needs at least one battleship template"};
  return engine::emptyEntryIn("BattleshipTs", BattleshipTs);
}

IRONWAKE_COMPONENT(CanvaScr)

}  // namespace game
