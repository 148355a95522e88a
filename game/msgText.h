#pragma once
// msgText: a floating message. msg() shows a text in a colour for 2 s; then the message plays its
// closing animation "msgEnd" and is removed 1 s later.
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class msgText : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<msgText>& c);

  /// Shows `str` on both labels and paints the front one in `color` (channels 0 to 1); the back
  /// copy keeps its own colour. Schedules OnEnd 2 s of game time later.
  void msg(std::string str, engine::Color color);
  /// Plays "msgEnd" on the message's object and removes the object 1 s later.
  void OnEnd();

  engine::Ref<engine::TextLabel> backText;
  engine::Ref<engine::TextLabel> showText;
};

}  // namespace game
