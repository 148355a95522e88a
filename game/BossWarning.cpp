#include "game/BossWarning.h"

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "game/EnemysParent.h"

namespace game {

void BossWarning::declare(engine::ClassBuilder<BossWarning>& c) {
  c.required("group", &BossWarning::group)
      .required("warning", &BossWarning::warning)
      .field("seconds", &BossWarning::seconds);
}

void BossWarning::update() {
  // The group counts no sinking past the one that starts the phase, and a level start resets it.
  const bool bossPhase = group->deathCount > group->TargetKill;
  if (bossPhase && !wasBossPhase_) hideAt_ = clock().time() + seconds;
  wasBossPhase_ = bossPhase;
  const bool show = bossPhase && clock().time() < hideAt_;
  if (warning->activeSelf() != show) warning->setActive(show);
}

IRONWAKE_COMPONENT(BossWarning)

}  // namespace game
