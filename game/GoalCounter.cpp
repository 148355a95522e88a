#include "game/GoalCounter.h"

#include <algorithm>

#include "engine/fields.h"
#include "game/EnemysParent.h"
#include "game/Language.h"

namespace game {

void GoalCounter::declare(engine::ClassBuilder<GoalCounter>& c) {
  c.required("group", &GoalCounter::group).required("label", &GoalCounter::label);
}

int GoalCounter::toSink(int targetKill, int deathCount) {
  return std::max(0, targetKill + 1 - deathCount);
}

void GoalCounter::update() {
  if (!language_) language_ = Language::of(*this);
  const int left = toSink(group->TargetKill, group->deathCount);
  const int revision = language_ ? language_->revision() : 0;
  if (left == shown_ && revision == shownRevision_) return;
  shown_ = left;
  shownRevision_ = revision;
  // At 0 the boss phase has begun: the boss warning and then the bosses' hull take this place.
  if (left == 0)
    label->text.clear();
  else
    label->text = language_ ? language_->text("hud.toSink", left) : std::to_string(left);
}

IRONWAKE_COMPONENT(GoalCounter)

}  // namespace game
