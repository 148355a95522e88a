/*
 * Registers three of the five operations for scene controls and gives all five empty bodies, so
 * that callers need no special case.
 */
#include "game/GameCenterManager.h"

#include "engine/fields.h"

namespace game {

void GameCenterManager::declare(engine::ClassBuilder<GameCenterManager>& c) {
  // ReportScore and IncrementAchievement take two arguments, so only code calls them.
  c.field("levelBoardId", &GameCenterManager::levelBoardId)
      .field("meritBoardId", &GameCenterManager::meritBoardId)
      .method("ShowLeaderboard", &GameCenterManager::ShowLeaderboard)
      .method("UnlocAchievement", &GameCenterManager::UnlocAchievement)
      .method("ShowAcheivements", &GameCenterManager::ShowAcheivements);
}

// The arguments are taken by value and dropped: nothing is stored or queued, so a reported score
// cannot be read back here.
void GameCenterManager::ReportScore(std::string, int) {}
void GameCenterManager::ShowLeaderboard() {}
void GameCenterManager::UnlocAchievement(std::string) {}
void GameCenterManager::IncrementAchievement(std::string, int) {}
void GameCenterManager::ShowAcheivements() {}

IRONWAKE_COMPONENT(GameCenterManager)

}  // namespace game
