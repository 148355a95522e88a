#pragma once
// The victory panel's look follows a language the player picks while the scene runs. VictoryUI
// gives the panel its Chinese look once, at its first showing; after a choice in the home menu
// this brings the Chinese look, or back the scene data's, whenever the panel is on screen. The
// captions' texts themselves follow through their LocalText.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class Language;

class VictoryLook : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<VictoryLook>& c);
  /// At the panel's first showing, before VictoryUI changes it: the scene data's look.
  void awake() override;
  void onEnable() override { apply(); }
  void update() override { apply(); }

  /// The panel's title picture.
  engine::Ref<engine::Image> title;
  /// The captions whose first child is their number.
  std::vector<engine::Ref<engine::TextLabel>> captions;
  /// The title picture in Chinese.
  std::string chineseTitle;

 private:
  void apply();
  struct Caption {
    float fontSize = 0;
    engine::Vec3 numberPosition;
  };
  std::string sceneTitle_;
  std::vector<Caption> sceneCaptions_;
  engine::Ref<Language> language_;
  int shownRevision_ = -1;
};

}  // namespace game
