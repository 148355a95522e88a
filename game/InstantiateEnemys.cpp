#include "game/InstantiateEnemys.h"

#include <algorithm>
#include <string>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"

namespace game {

void InstantiateEnemys::declare(engine::ClassBuilder<InstantiateEnemys>& c) {
  c.field("Level", &InstantiateEnemys::Level)
      .required("EnemysParentT", &InstantiateEnemys::EnemysParentT)
      .required("levelText", &InstantiateEnemys::levelText)
      .required("SubmarineTs", &InstantiateEnemys::SubmarineTs);
  c.state("isStart", &InstantiateEnemys::isStart)
      .state("maxRange", &InstantiateEnemys::maxRange)
      .state("maxInx", &InstantiateEnemys::maxInx)
      .state("maxAdv", &InstantiateEnemys::maxAdv)
      .state("minAdvInx", &InstantiateEnemys::minAdvInx);
}

void InstantiateEnemys::onEnable() {
  if (isStart) {
    isStart = false;
    if (prefs().hasKey(keys::Level))
      Level = prefs().getInt(keys::Level, keys::FirstLevel, keys::LastLevel);
    showLevel();
  }
  startRoutine(insEnemysing());
}

void InstantiateEnemys::showLevel() {
  levelText->text = "Lv" + std::to_string(Level);
}

engine::Routine InstantiateEnemys::insEnemysing() {
  // Every product is a single-precision value before it is added or truncated: the difficulty
  // curve is defined in floats (level 90's kill target is 126, not 127).
  const float level = static_cast<float>(Level);
  maxInx = std::min(Level / 2, static_cast<int>(SubmarineTs.size()));
  const float advStep = 0.14f * static_cast<float>(maxInx);
  maxAdv = 4.0f - advStep;
  const float rangeStep = 0.26f * level;
  maxRange = std::max(8.0f - rangeStep, 1.5f);
  showLevel();
  const float killStep = level * 1.3f;
  EnemysParentT->require<EnemysParent>().TargetKill = static_cast<int>(killStep) + 10;
  minAdvInx = 4;
  if (Level >= 13) minAdvInx = std::min((Level - 12) / 2 + 3, maxInx);
  spawnOne();
  co_await engine::wait(0.5);
  for (;;) {
    const float lo = random().range(0.02f, maxRange / 2.5f);
    const float hi = random().range(maxRange * 0.5f, maxRange);
    const float pause = random().range(lo, hi);
    spawnOne();
    co_await engine::wait(pause);
  }
}

int InstantiateEnemys::drawTemplateIndex() {
  if (Level >= 3 && random().range(0.0f, maxAdv) > 1.0f) {
    // At levels 3 to 7 the inner draw's bounds come the wrong way round (4 over a maxInx of 1
    // to 3); the random source then draws between them, and the template index that follows is
    // 1 or 2, within every template array of four or more.
    const int inner = random().range(minAdvInx, maxInx);
    return random().range(2, inner);
  }
  return random().range(0, 4) == 0 ? 1 : 0;
}

void InstantiateEnemys::spawnOne() {
  if (!CanvaScr::isRuning) return;
  const int a = drawTemplateIndex();
  engine::GameObject* area = object().child(a / 3);
  const float r1 = random().value();
  const float r2 = random().value();
  engine::GameObject* submarine = spawn(SubmarineTs[static_cast<std::size_t>(a)],
                                        area->transformPoint({0, r1 - 0.5f, r2 - 0.5f}));
  submarine->setParent(EnemysParentT.get(), true);
}

std::optional<engine::DataProblem> InstantiateEnemys::checkData() const {
  // The draws reach entry 3 from level 3 on, and template a spawns in area a / 3 (a child).
  constexpr std::size_t kFewestTemplates = 4;
  if (SubmarineTs.size() < kFewestTemplates)
    return engine::DataProblem{
        "SubmarineTs", "needs at least 4 templates, has " + std::to_string(SubmarineTs.size())};
  if (auto empty = engine::emptyEntryIn("SubmarineTs", SubmarineTs)) return empty;
  const std::size_t areas = (SubmarineTs.size() - 1) / 3 + 1;
  if (static_cast<std::size_t>(object().childCount()) < areas)
    return engine::DataProblem{"SubmarineTs",
                               std::to_string(SubmarineTs.size()) + " templates need " +
                                   std::to_string(areas) +
                                   " spawn areas (children, one for every three), but there are " +
                                   std::to_string(object().childCount())};
  return std::nullopt;
}

IRONWAKE_COMPONENT(InstantiateEnemys)

}  // namespace game
