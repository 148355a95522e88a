#include "game/InitSets.h"

#include <algorithm>
#include <cstddef>

#include "engine/check.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "game/CanvaScr.h"

namespace game {

namespace {

constexpr std::size_t kGuide = 3;  // the guide's entry in dests

}  // namespace

void InitSets::declare(engine::ClassBuilder<InitSets>& c) {
  c.required("BackBlurMat", &InitSets::BackBlurMat)
      .required("dests", &InitSets::dests)
      .required("canScalerScene", &InitSets::canScalerScene)
      .field("canScr", &InitSets::canScr)
      .method("GuidesEnable", &InitSets::GuidesEnable);
}

// On the object's creation, so that the guide's 2 s and the 2.5 s of this component count from
// the scene load itself.
void InitSets::awake() {
  IRONWAKE_CHECK_OR_RETURN(dests.size() > kGuide, object(),
                           "InitSets.dests needs the first-run guide at entry 3");
  const engine::ScreenSize screen = runtime().platform().screenSize();
  const float r = static_cast<float>(screen.height) / static_cast<float>(screen.width);
  // 0.565 rather than 9/16: a 16:9 landscape screen and every wider one fit the height; only
  // screens taller than that, 4:3 for one, fit the width.
  const float match = r > 0.565f ? 0.0f : 1.0f;
  canScalerScene->matchWidthOrHeight = match;
  if (auto* own = object().getComponent<engine::CanvasScaler>()) own->matchWidthOrHeight = match;

  BackBlurMat->setFloat("_Size", std::min(static_cast<float>(screen.height) / 83.6f, 20.0f));

  if (prefs().hasKey(keys::GuidesDone))
    destroy(dests[kGuide]);
  else
    invoke("GuidesEnable", 2.0f);
  destroyComponent(engine::ComponentRef(this), 2.5f);
}

void InitSets::GuidesEnable() {
  engine::GameObject* guide = dests[kGuide].get();
  if (!guide) return;
  guide->setActive(true);
  if (CanvaScr* controller = canScr.get()) controller->OnGuidesShown();
}

std::optional<engine::DataProblem> InitSets::checkData() const {
  if (dests.size() <= kGuide)
    return engine::DataProblem{"dests", "needs the first-run guide at entry 3, has " +
                                            std::to_string(dests.size()) + " entries"};
  return std::nullopt;
}

IRONWAKE_COMPONENT(InitSets)

}  // namespace game
