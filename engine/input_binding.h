#pragma once
// Keys and game-controller inputs bound to operations in scene data, so that a keyboard or a
// controller reaches the same operations as the on-screen controls:
//   {"type": "InputBinding", "key": "Space",
//    "onPress": {"target": "Hud", "component": "CanvaScr", "method": "Fireing"}}
// The SDL backend names the inputs; the matching below is plain data and runs headless too.
// While a UiPanel shows, a press reaches only the bindings on the top-most panel and inside it; a
// release always reaches the bindings that its press reached, wherever they are now.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace engine {

class Scene;

/// One key, controller button or controller axis direction bound to a press and a release.
/// Several bindings (even on one object) may name the same operation: arrows and A/D for the helm.
class InputBinding : public Component {
 public:
  static void declare(ClassBuilder<InputBinding>& c);

  /// SDL key name ("Left", "A", "Space", "Escape"); case does not matter; empty for none.
  std::string key;
  /// SDL game-controller button name ("dpleft", "a", "start"); empty for none.
  std::string controllerButton;
  /// SDL game-controller axis name ("leftx", "triggerright"); empty for none.
  std::string controllerAxis;
  /// Which way along the axis counts as pressed: +1 or -1 (SDL's y axes point down).
  float axisSign = 1;
  OperationBinding onPress;
  OperationBinding onRelease;

  /// Whether this binding's axis direction is held now (set by dispatchControllerAxis).
  bool axisHeld() const { return axisHeld_; }

 private:
  friend void dispatchKey(Scene&, std::string_view, bool);
  friend void dispatchControllerButton(Scene&, std::string_view, bool);
  friend void dispatchControllerAxis(Scene&, std::string_view, float);
  bool keyHeld_ = false;
  bool buttonHeld_ = false;
  bool axisHeld_ = false;
};

/// A key went down (`down`): calls onPress of every binding of `keyName` that a press reaches now
/// and whose target has started. Up: onRelease of those that the press reached. Key repeats must
/// not be passed in.
void dispatchKey(Scene& scene, std::string_view keyName, bool down);
/// A controller button went down or up: the same for bindings of `buttonName`.
void dispatchControllerButton(Scene& scene, std::string_view buttonName, bool down);
/// A controller axis moved to `value` (-1..1): bindings of `axisName` press when value × axisSign
/// reaches 0.5 and release when it falls below 0.3, so a stick resting near the edge does not
/// chatter.
void dispatchControllerAxis(Scene& scene, std::string_view axisName, float value);

}  // namespace engine
