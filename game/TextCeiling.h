#pragma once
// On the floating-text layer: a hit or crew number rises as it fades, and on a short screen the
// ship's numbers would rise into the heads-up lines above the sea (the count of subs to sink, the
// bosses' hull bar), where the two read as one smudge. The ceiling keeps every number on the
// layer below those lines: a number whose top reaches the bottom edge of the lowest one shown
// rises no further and fades where it is.
#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "engine/screen.h"

namespace game {

class TextCeiling : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<TextCeiling>& c);
  void start() override;

  /// The heads-up lines to stay below: objects with a UiRect on a screen-space canvas. One that
  /// is hidden, or whose label is blank, holds nothing back.
  std::vector<engine::ObjectRef> lines;

 private:
  /// Every frame after the numbers' animations have moved them, so that no frame shows one over
  /// the line.
  engine::Routine holding();
  void hold();
  /// The screen row (y down) of the lowest bottom edge among the lines shown, if any.
  std::optional<float> ceiling(engine::ScreenSize screen) const;
};

}  // namespace game
