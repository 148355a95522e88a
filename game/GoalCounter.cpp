#include "game/GoalCounter.h"

#include <algorithm>
#include <string_view>

#include "engine/fields.h"
#include "game/EnemysParent.h"
#include "game/Language.h"
#include "game/Submarines.h"

namespace game {

void GoalCounter::declare(engine::ClassBuilder<GoalCounter>& c) {
  c.required("group", &GoalCounter::group)
      .required("label", &GoalCounter::label)
      .field("warning", &GoalCounter::warning)
      .field("resultPanels", &GoalCounter::resultPanels);
}

int GoalCounter::toSink(int targetKill, int deathCount) {
  return std::max(0, targetKill + 1 - deathCount);
}

int GoalCounter::leftAtSea() const {
  if (const engine::GameObject* shown = warning.get(); shown && shown->activeInHierarchy())
    return 0;
  int afloat = 0;
  for (const engine::GameObject* child : group->object().children()) {
    const auto* sub = child->getComponent<Submarines>();
    if (!sub || sub->HP <= 0) continue;
    if (sub->isAdvBoss) return 0;
    ++afloat;
  }
  return afloat;
}

bool GoalCounter::levelOver() const {
  return std::any_of(resultPanels.begin(), resultPanels.end(), [](const engine::ObjectRef& panel) {
    return panel && panel->activeInHierarchy();
  });
}

void GoalCounter::update() {
  if (!language_) language_ = Language::of(*this);
  if (levelOver()) {
    shown_ = shownAtSea_ = -1;  // written afresh when the next level starts
    label->text.clear();
    return;
  }
  const int left = toSink(group->TargetKill, group->deathCount);
  // At 0 the boss phase has begun: the boss warning and then the bosses' hull take this place,
  // and after them the count of what still keeps the sea from being clear.
  const int atSea = left == 0 ? leftAtSea() : 0;
  const int revision = language_ ? language_->revision() : 0;
  if (left == shown_ && atSea == shownAtSea_ && revision == shownRevision_) return;
  shown_ = left;
  shownAtSea_ = atSea;
  shownRevision_ = revision;
  const auto say = [&](std::string_view key, int value) {
    return language_ ? language_->text(key, value) : std::to_string(value);
  };
  if (left > 0)
    label->text = say("hud.toSink", left);
  else if (atSea > 0)
    label->text = say("hud.atSea", atSea);
  else
    label->text.clear();
}

IRONWAKE_COMPONENT(GoalCounter)

}  // namespace game
