#pragma once
// InitSets: the game scene's set-up for the screen's shape, run at every load of the scene. Fits
// the two UI scalers to the screen's width or height, sizes the background blur to the screen
// height and shows the first-run guide 2 s after the scene starts, unless it was finished before.
// While the guide shows, the game controller holds play. Removes itself 2.5 s after the scene
// starts; its object stays.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class CanvaScr;

class InitSets : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<InitSets>& c);
  std::optional<engine::DataProblem> checkData() const override;
  void awake() override;

  /// Shows the first-run guide; the target of the deferred call made at the scene start.
  void GuidesEnable();

  /// The background blur's material; its float "_Size" is the blur's size.
  engine::Ref<engine::Material> BackBlurMat;
  /// At least four entries; entry 3 is the first-run guide, hidden in the scene data.
  std::vector<engine::ObjectRef> dests;
  /// The scaler of the game scene's second canvas (the first is on this object).
  engine::Ref<engine::CanvasScaler> canScalerScene;
  /// The game controller, told when the guide comes up; may be empty (a scene without play).
  engine::Ref<CanvaScr> canScr;
};

}  // namespace game
