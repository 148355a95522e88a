/*
 * Each frame update() brings its boss list in line with the group, then sums the hull over that
 * list.
 */
#include "game/BossHullBar.h"

#include <algorithm>
#include <vector>

#include "engine/fields.h"
#include "engine/object.h"
#include "game/Submarines.h"

namespace game {

void BossHullBar::declare(engine::ClassBuilder<BossHullBar>& c) {
  c.required("group", &BossHullBar::group)
      .required("bar", &BossHullBar::bar)
      .required("fill", &BossHullBar::fill);
}

void BossHullBar::update() {
  // Must come first, because the sum below dereferences every remaining entry.
  std::erase_if(bosses_, [](const Boss& boss) { return !boss.object; });
  for (engine::GameObject* child : group->children()) {
    const auto* sub = child->getComponent<Submarines>();
    if (!sub || !sub->isAdvBoss) continue;
    const engine::ObjectRef ref = child->ref();
    if (std::none_of(bosses_.begin(), bosses_.end(),
                     [&](const Boss& b) { return b.object == ref; }))
      bosses_.push_back({ref, std::max(sub->HP, 1)});
  }
  int left = 0, full = 0;
  // Bosses first seen with 300 and 200 points and now at 150 and -10 give 150 / 500 = 0.3.
  // Starting hulls count as at least 1, so the divisor is not 0.
  for (const Boss& boss : bosses_) {
    left += std::max(boss.object->require<Submarines>().HP, 0);
    full += boss.fullHP;
  }
  const bool show = !bosses_.empty();
  if (bar->activeSelf() != show) bar->setActive(show);
  if (show) fill->fillAmount = static_cast<float>(left) / static_cast<float>(full);
}

IRONWAKE_COMPONENT(BossHullBar)

}  // namespace game
