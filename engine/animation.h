#pragma once
// The animation player: named states of keyframe tracks read from an animation file.
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/registry.h"

namespace engine {

/// Plays named states from `clip` ("anim/battleship.json") on its object and its children:
/// keyframe tracks on local position, rotation, scale, colour and alpha, and active flags;
/// looping or once. Runs in game time, headless too. A disabled player holds still.
class AnimationPlayer : public Component {
 public:
  static void declare(ClassBuilder<AnimationPlayer>& c);
  std::string clip;
  std::string defaultState;  ///< played when the player first becomes active, if not empty

  /// Plays `state` from its start; an unknown state name stops the player.
  void play(std::string_view state);
  const std::string& currentState() const { return state_; }
  /// Seconds of game time since the current state began.
  float stateTime() const { return stateTime_; }

 private:
  friend class AnimationSystem;
  std::string state_;
  float stateTime_ = 0;
};

}  // namespace engine
