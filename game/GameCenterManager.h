#pragma once
// The leaderboard and achievements facade. The phone builds have no game service to talk to, so
// every operation returns at once and does nothing; callers need not know that.
#include <string>

#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class GameCenterManager : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<GameCenterManager>& c);

  void ReportScore(std::string leaderboardId, int score);
  void ShowLeaderboard();
  void UnlocAchievement(std::string id);
  void IncrementAchievement(std::string id, int steppsToIncrement);
  void ShowAcheivements();

  /// The board that the victory sequence reports the level just won to.
  std::string levelBoardId;
  /// The board that the victory sequence reports the merit total to.
  std::string meritBoardId;
};

}  // namespace game
