#include "game/VictoryUI.h"

#include "engine/check.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "game/Language.h"

namespace game {

bool VictoryUI::isChinese(const std::string& language) {
  return language == "ChineseSimplified" || language == "ChineseTraditional" ||
         language == "Chinese";
}

// The Chinese captions are wider than the English ones: the numbers move out to clear them.
void VictoryUI::layOutChinese(engine::TextLabel& caption) {
  caption.fontSize = 83;
  if (engine::GameObject* number = caption.object().child(0))
    number->setLocalPosition({221, -3, 0});
}

void VictoryUI::declare(engine::ClassBuilder<VictoryUI>& c) {
  c.required("VectoryTextImage", &VictoryUI::VectoryTextImage)
      .required("killEnemysText", &VictoryUI::killEnemysText)
      .required("timeCostText", &VictoryUI::timeCostText)
      .required("vectoryTextSprs", &VictoryUI::vectoryTextSprs);
}

void VictoryUI::start() {
  // The player's choice in the home menu, where the scene has a Language; else the system's.
  const Language* language = Language::of(*this);
  if (!isChinese(language ? language->current() : runtime().platform().systemLanguage())) return;
  IRONWAKE_CHECK_OR_RETURN(!vectoryTextSprs.empty(), object(),
                           "VictoryUI.vectoryTextSprs needs the Chinese title at entry 0");
  VectoryTextImage->picture = vectoryTextSprs.front();
  killEnemysText->text = "杀敌数：";
  layOutChinese(*killEnemysText.get());
  timeCostText->text = "用时：";
  layOutChinese(*timeCostText.get());
  destroyComponent(engine::ComponentRef(this), 0.1f);
}

std::optional<engine::DataProblem> VictoryUI::checkData() const {
  if (vectoryTextSprs.empty())
    return engine::DataProblem{"vectoryTextSprs", "needs the Chinese title at entry 0"};
  return std::nullopt;
}

IRONWAKE_COMPONENT(VictoryUI)

}  // namespace game
