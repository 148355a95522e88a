#pragma once
// Panels that take the keys: while a panel shows, keys and controller buttons reach only the
// bindings on the panel itself and inside it, never the controls beneath it, and one of its
// buttons has the focus, which the panel's own bindings move and press.
//
//   {"type": "UiPanel", "buttons": ["Menu/Panel/Ship0", "Menu/Panel/Ship1"], "focusMarker": ...}
//   {"type": "InputBinding", "key": "Right",
//    "onPress": {"target": "Menu", "component": "UiPanel", "method": "OnFocusStep", "arg": 1}}
#include <cstddef>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace engine {

class Scene;

/// A panel with a focused button. The focus moves over the buttons that can be pressed now
/// (active, interactable), in the order of `buttons`, wrapping round.
class UiPanel : public Component {
 public:
  static void declare(ClassBuilder<UiPanel>& c);
  void update() override;

  /// The panel's buttons in focus order (objects carrying a Button).
  std::vector<ObjectRef> buttons;
  /// Shown on the focused button (made its first child: drawn over the button's picture and
  /// beneath its other children) while the player steers by keys or a controller, and hidden
  /// without a focused button or after a touch or a click; may be empty. Give it a UiRect stretched
  /// over its parent so that it frames whatever button it is put on.
  ObjectRef focusMarker;

  /// Presses the focused button as a tap would: its press, click and release.
  void OnSubmit();
  /// Moves the focus `step` buttons on (negative: back), skipping those that cannot be pressed.
  void OnFocusStep(int step);
  /// Puts the focus on entry `index` of `buttons` (ignored when out of range).
  void focus(std::size_t index);
  /// The focused button, or nullptr when none of the buttons can be pressed.
  Button* focusedButton() const;

 private:
  Button* pressable(std::size_t index) const;
  void placeMarker();
  std::size_t focus_ = 0;
};

/// The panel that takes the keys now: the last drawn live UiPanel of the scene's UI, or nullptr.
UiPanel* topPanel(const Scene& scene, ScreenSize screen);

}  // namespace engine
