#pragma once
// A result panel's summary, written when the panel shows: the level played, and on the defeat
// panel also the time the level lasted and the crews sunk in it. (The victory sequence writes
// the victory panel's own time and crew labels.) The level is written again when the player
// picks another language while the panel shows.
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class CanvaScr;
class EnemysParent;
class Language;

class ResultSummary : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<ResultSummary>& c);
  void onEnable() override;
  void update() override;

  engine::Ref<CanvaScr> canScr;
  engine::Ref<EnemysParent> group;
  engine::Ref<engine::TextLabel> levelText;
  /// Optional: the level time so far, and the crews sunk so far.
  engine::Ref<engine::TextLabel> timeText;
  engine::Ref<engine::TextLabel> crewText;

 private:
  void showLevel();
  engine::Ref<Language> language_;
  /// The level played, read when the panel showed: the victory raises it meanwhile.
  int level_ = 0;
  int shownRevision_ = -1;
};

}  // namespace game
