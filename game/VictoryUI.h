#pragma once
// VictoryUI: speaks Chinese on the victory panel when the system does. At its start it swaps the
// title picture, writes the Chinese captions and moves the numbers beside them, then removes
// itself 0.1 s later; on any other language the panel keeps its scene data.
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class VictoryUI : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<VictoryUI>& c);
  std::optional<engine::DataProblem> checkData() const override;
  void start() override;

  /// The system language names that get the Chinese panel.
  static bool isChinese(const std::string& language);
  /// A caption in the Chinese look: the larger font, and its number (the first child) moved out
  /// to clear the wider text.
  static void layOutChinese(engine::TextLabel& caption);

  /// The panel's title picture.
  engine::Ref<engine::Image> VectoryTextImage;
  /// Caption of the count of enemies sunk; its first child is the number.
  engine::Ref<engine::TextLabel> killEnemysText;
  /// Caption of the level time; its first child is the number.
  engine::Ref<engine::TextLabel> timeCostText;
  /// Title pictures (asset paths); entry 0 is the Chinese title.
  std::vector<std::string> vectoryTextSprs;
};

}  // namespace game
