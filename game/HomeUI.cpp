/*
 * Turns the menu's buttons into writes to the preferences store and requests to other components.
 * start finds the controller at the hierarchy's root and sets focus, markers and the music picture
 * from saved values. OnSwtchBat and OnMenuBut take the button presses. Closing goes through the
 * controller, while a ship change goes through the store and a scene load, so the store is what
 * carries the choice across.
 */
#include "game/HomeUI.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/audio.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui_panel.h"
#include "game/CanvaScr.h"
#include "game/ComBoScript.h"
#include "game/GameCenterManager.h"

namespace game {

namespace {

constexpr int kGameScene = 1;
constexpr float kMusicOnVolume = 0.3f;

std::string firstClickKey(int ship) {
  return std::string(keys::FirstClickShipPrefix) + std::to_string(ship);
}

// The music plays from the main camera: the first object, in hierarchy order, with a Camera.
engine::AudioSource* mainCameraAudio(const engine::Scene& scene) {
  // The first camera found settles the search: if its object has no audio source the result is
  // null, and later cameras are not tried.
  for (const engine::GameObject* root : scene.roots())
    if (auto* camera = root->getComponentInChildren<engine::Camera>())
      return camera->object().getComponent<engine::AudioSource>();
  return nullptr;
}

}  // namespace

void HomeUI::declare(engine::ClassBuilder<HomeUI>& c) {
  c.required("NewTextGs", &HomeUI::NewTextGs)
      .required("musicButIma", &HomeUI::musicButIma)
      .required("musicSprA", &HomeUI::musicSprA)
      .required("musicSprB", &HomeUI::musicSprB)
      .method("OnSwtchBat", &HomeUI::OnSwtchBat)
      .method("OnMenuBut", &HomeUI::OnMenuBut);
  c.state("isNoMusic", &HomeUI::isNoMusic);
}

void HomeUI::start() {
  canScr = object().root().getComponent<CanvaScr>();
  // The keys start on the ship in use: the panel lists the ship cards first, by ship index.
  if (auto* panel = object().getComponent<engine::UiPanel>())
    panel->focus(static_cast<std::size_t>(std::max(0, prefs().getInt(keys::BattleshipIndex))));

  for (int ship : {1, 2}) {
    const auto index = static_cast<std::size_t>(ship);
    if (prefs().hasKey(firstClickKey(ship)) || index >= NewTextGs.size()) continue;
    if (engine::GameObject* marker = NewTextGs[index].get()) marker->setActive(true);
  }

  // Without a saved volume the button keeps the template's picture, music on.
  if (prefs().hasKey(keys::MusicVolume)) {
    const float v = prefs().getFloat(keys::MusicVolume, 0, keys::LoudestMusic);
    isNoMusic = v <= 0;
    musicButIma->picture = v > 0 ? musicSprA : musicSprB;
  }
}

void HomeUI::OnSwtchBat(int inx) {
  if (inx == prefs().getInt(keys::BattleshipIndex)) {
    closeHome();
    return;
  }
  // Ship 0 gets no first-click key, since start looks for markers on ships 1 and 2 only. Both
  // writes come before the load request, so the choice is stored by the time the scene starts
  // again.
  if (inx != 0) prefs().setInt(firstClickKey(inx), 1);
  prefs().setInt(keys::BattleshipIndex, inx);
  runtime().requestSceneLoad(kGameScene);
}

void HomeUI::OnMenuBut(int inx) {
  switch (inx) {
    case 1:
      closeHome();
      break;
    case 2:
      OnNoMusic();
      break;
    case 3:
      // The leaderboard component is looked up on the direct parent, the store link on the root;
      // where one is absent, its button does nothing.
      if (engine::GameObject* parent = object().parent())
        if (auto* board = parent->getComponent<GameCenterManager>()) board->ShowLeaderboard();
      break;
    case 4:
      runtime().requestQuit();
      break;
    case 5:
      if (auto* store = object().root().getComponent<ComBoScript>()) store->AppLink();
      break;
    default:
      break;
  }
}

void HomeUI::OnNoMusic() {
  isNoMusic = !isNoMusic;
  musicButIma->picture = isNoMusic ? musicSprB : musicSprA;
  // Switching on sets 0.3 whatever the volume was before: a stored 0.8 becomes 0, then 0.3. The
  // value is saved even when no camera audio is found, and start reads a saved 0 as off.
  const float v = isNoMusic ? 0.0f : kMusicOnVolume;
  if (engine::AudioSource* music = mainCameraAudio(object().scene())) music->volume = v;
  prefs().setFloat(keys::MusicVolume, v);
}

void HomeUI::closeHome() {
  if (CanvaScr* controller = canScr.get()) controller->OpenAndCloseHomeUI(false);
}

IRONWAKE_COMPONENT(HomeUI)

}  // namespace game
