/*
 * Fills the panel's labels as it is enabled, then watches only the language revision. The level is
 * kept in level_, so a rewrite in another language repeats the same number even if the spawner has
 * moved on.
 */
#include "game/ResultSummary.h"

#include "engine/clock.h"
#include "engine/fields.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game/Language.h"

namespace game {

void ResultSummary::declare(engine::ClassBuilder<ResultSummary>& c) {
  c.required("canScr", &ResultSummary::canScr)
      .required("group", &ResultSummary::group)
      .required("levelText", &ResultSummary::levelText)
      .field("timeText", &ResultSummary::timeText)
      .field("crewText", &ResultSummary::crewText);
}

void ResultSummary::onEnable() {
  // The victory raises the level only 0.5 s after its panel shows: this is the level just played.
  level_ = canScr->insEnemys->Level;
  showLevel();
  // Taken once here, so the time shown does not run on while the panel is open.
  if (timeText) timeText->text = CanvaScr::timeText(clock().time() - canScr->Timing);
  if (crewText) crewText->text = std::to_string(group->mannedCount);
}

void ResultSummary::update() {
  // Does not search for a Language: if onEnable found none, the bare number stays until the panel
  // is enabled again.
  if (language_ && language_->revision() != shownRevision_) showLevel();
}

void ResultSummary::showLevel() {
  if (!language_) language_ = Language::of(*this);
  Language* language = language_.get();
  shownRevision_ = language ? language->revision() : -1;
  levelText->text = language ? language->text("result.level", level_) : std::to_string(level_);
}

IRONWAKE_COMPONENT(ResultSummary)

}  // namespace game
