/*
 * Puts one text on two labels, then lets two timers end the message: msg() schedules OnEnd, and
 * OnEnd schedules the removal.
 */
#include "game/msgText.h"

#include <utility>

#include "engine/animation.h"
#include "engine/fields.h"
#include "engine/object.h"

namespace game {

void msgText::declare(engine::ClassBuilder<msgText>& c) {
  c.required("backText", &msgText::backText)
      .required("showText", &msgText::showText)
      .method("OnEnd", &msgText::OnEnd);
}

void msgText::msg(std::string str, engine::Color color) {
  showText->text = str;
  // Moved only now that showText has its copy; in the other order the front label would get a
  // moved-from string.
  backText->text = std::move(str);
  showText->color = color;
  invoke("OnEnd", 2.0f);
}

void msgText::OnEnd() {
  if (auto* player = object().getComponent<engine::AnimationPlayer>()) player->play("msgEnd");
  destroy(object().ref(), 1.0f);
}

IRONWAKE_COMPONENT(msgText)

}  // namespace game
