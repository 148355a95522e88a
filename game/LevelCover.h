#pragma once
// The level-start cover's caption: the number of the level about to begin ("Level 7").
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class InstantiateEnemys;
class Language;

class LevelCover : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<LevelCover>& c);
  /// Every frame the cover shows: at a scene's first level the spawner reads the saved level
  /// only as it is activated, after the cover has been shown.
  void update() override;

  engine::Ref<InstantiateEnemys> insEnemys;
  engine::Ref<engine::TextLabel> label;

 private:
  engine::Ref<Language> language_;
  /// What the label shows, so that it is written only when it changes.
  int shown_ = -1;
  int shownRevision_ = -1;
};

}  // namespace game
