#pragma once
// A player's input as plain events, and the one place that turns them into calls on the scene.
// The SDL backend translates its events into these; the headless backend is handed them
// (tests, scripted runs), so that both reach the game by the same road.
//
//   platform.push(engine::KeyEvent{"Escape", true});   // headless
//   router.route(runtime, event);                        // each backend's pollInput
#include <string>
#include <variant>

#include "engine/pointer_router.h"

namespace engine {

class Runtime;

/// A key went down or up, by its SDL key name ("Left", "A", "Space", "Escape").
struct KeyEvent {
  std::string key;
  bool down = true;
  bool repeat = false;  ///< held-key repeats: ignored
};

/// A game-controller button went down or up, by its SDL name ("a", "start", "dpleft").
struct ControllerButtonEvent {
  std::string button;
  bool down = true;
};

/// A game-controller axis moved, by its SDL name ("leftx"), to a value in -1..1.
struct ControllerAxisEvent {
  std::string axis;
  float value = 0;
};

/// The application lost the focus or went to the background (true), or came back (false).
struct AppFocusEvent {
  bool away = true;
};

using InputEvent =
    std::variant<KeyEvent, ControllerButtonEvent, ControllerAxisEvent, PointerEvent, AppFocusEvent>;

/// Routes input events: keys and controller inputs to the InputBindings, pointers to the
/// Buttons, focus changes to every live component's onApplicationPause. Main thread only.
class InputRouter {
 public:
  void route(Runtime& runtime, const InputEvent& event);
  void setMultiTouch(bool on) { pointers_.setMultiTouch(on); }
  /// Whether the application is away now (focus lost or in the background).
  bool away() const { return away_; }

 private:
  void setAway(Runtime& runtime, bool away);
  PointerRouter pointers_;
  bool away_ = false;
};

}  // namespace engine
