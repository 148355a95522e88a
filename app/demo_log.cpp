/*
 * Reports events by comparing the game's state in each frame with the frame before. The handler
 * finds the HUD, reaches the ship, wave and enemy group through it, and prints a line where a flag
 * has just risen or the bomb count has dropped. Each seen_ value is stored after its comparison;
 * stored earlier, no change would ever show.
 */
#include "app/demo_log.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/object.h"
#include "engine/runtime.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"

namespace app {

namespace {

// What the commentary saw last frame; an event is a change of it.
struct Seen {
  bool waveActive = false;
  bool victory = false;
  bool defeat = false;
  bool boss = false;
  // -1 means no count seen yet, so the first frame of a scene stores its bombs without reporting a
  // use.
  int bombs = -1;
};

class DemoLog {
 public:
  explicit DemoLog(std::ostream& out) : out_(&out) {}

  void operator()(engine::Runtime& runtime) {
    engine::GameObject* hudObject = runtime.scene().findByName("Hud");
    const game::CanvaScr* hud = hudObject ? hudObject->getComponent<game::CanvaScr>() : nullptr;
    const game::Battleship* ship = hud ? hud->batScr.get() : nullptr;
    if (!hud || !ship) {
      seen_ = {};  // the loading screen, or a scene load: a fresh game scene starts from nothing
      return;
    }
    now_ = runtime.clock().time();
    const game::InstantiateEnemys* wave = hud->insEnemys.get();
    const engine::GameObject* group = hud->EnemysParentT.get();
    const auto* enemies = group ? group->getComponent<game::EnemysParent>() : nullptr;

    const bool waveActive = wave && wave->object().activeSelf();
    if (waveActive && !seen_.waveActive && enemies)
      say("level " + std::to_string(wave->Level) + " started, kill target " +
          std::to_string(enemies->TargetKill));
    seen_.waveActive = waveActive;

    const bool boss = group && hasBoss(*group);
    if (boss && !seen_.boss) say("boss in sight");
    // Falls back to false when the boss is gone, so a later one is announced too.
    seen_.boss = boss;

    if (seen_.bombs >= 0 && hud->NuclearBombAmount < seen_.bombs)
      say("bomb used, " + std::to_string(hud->NuclearBombAmount) + " left");
    seen_.bombs = hud->NuclearBombAmount;

    const bool victory = hud->VictoryUIG && hud->VictoryUIG->activeSelf();
    if (victory && !seen_.victory && enemies)
      say("level " + std::to_string(wave ? wave->Level : 0) + " won in " +
          game::CanvaScr::timeText(hud->Timing) + ": " + std::to_string(enemies->deathCount) +
          " sunk, crew " + std::to_string(enemies->mannedCount) + ", hull " + hull(*ship));
    seen_.victory = victory;

    const bool defeat = hud->gameOverUIG && hud->gameOverUIG->activeSelf();
    // Timing is taken off the clock here, while the victory line prints it as it stands: at 100 s
    // with Timing 5 and HomeStayTime 15, the text is for 80 s.
    if (defeat && !seen_.defeat && enemies)
      say("level " + std::to_string(wave ? wave->Level : 0) + " lost after " +
          game::CanvaScr::timeText(now_ - hud->Timing - hud->HomeStayTime) + ": " +
          std::to_string(enemies->deathCount) + " sunk, crew " +
          std::to_string(enemies->mannedCount) + ", hull " + hull(*ship));
    seen_.defeat = defeat;
  }

 private:
  static bool hasBoss(const engine::GameObject& group) {
    // Finding the text at position 0 is a prefix test, so "SubmarineBoss2" counts as well.
    for (const engine::GameObject* sub : group.children())
      if (sub->name().rfind("SubmarineBoss", 0) == 0) return true;
    return false;
  }
  // HP below zero shows as 0: -30 of 1000 prints "0 of 1000 left".
  static std::string hull(const game::Battleship& ship) {
    return std::to_string(ship.HP > 0 ? ship.HP : 0) + " of " + std::to_string(ship.IniHP) +
           " left";
  }
  void say(const std::string& line) {
    char time[32];
    std::snprintf(time, sizeof time, "%8.1f s  ", static_cast<double>(now_));
    *out_ << time << line << "\n" << std::flush;
  }

  std::ostream* out_;
  Seen seen_;
  float now_ = 0;
};

}  // namespace

std::function<void(engine::Runtime&)> makeDemoLog(std::ostream& out) {
  // The std::function holds its own DemoLog, so seen_ lasts from frame to frame.
  return DemoLog(out);
}

}  // namespace app
