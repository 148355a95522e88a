#pragma once
// The animation player: named states of keyframe tracks read from an animation file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation_clip.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace engine {

/// Plays named states from `clip` ("anim/battleship.json") on its object and its children:
/// keyframe tracks on local position, rotation, scale, colour and alpha, and active flags;
/// looping or once. Runs in game time (its update), headless too: it holds at time scale 0 and
/// while disabled; with `unscaledTime` it runs in real time (menus and panels, which must move
/// while the game stands still). Clips are read once per scene and shared; bad data is reported
/// once on stderr and the player then does nothing.
class AnimationPlayer : public Component {
 public:
  static void declare(ClassBuilder<AnimationPlayer>& c);
  /// The clip must load: a missing or bad animation file stops the scene's load.
  std::optional<DataProblem> checkData() const override;
  void awake() override;
  void onEnable() override;
  void update() override;

  std::string clip;
  std::string defaultState;   ///< played when the player is first enabled, if not empty
  bool unscaledTime = false;  ///< counts real time, not game time

  /// Plays `state` from its start and applies its first values at once. An unknown state name
  /// (or a clip that failed to load) stops the player. May be called before the first update.
  void play(std::string_view state);
  /// The state last played, or empty when stopped.
  const std::string& currentState() const;
  /// Seconds of game (or real) time since the current state began (keeps counting after a
  /// once-state ends).
  float stateTime() const { return static_cast<float>(stateSeconds_); }
  /// True while a state is running: a looping one until another is played, a once-state until
  /// its length has passed (then it holds its last values).
  bool isPlaying() const { return playing_; }

 private:
  // A track of the current state tied to the object (and the colour component) it drives.
  struct Binding {
    const AnimationTrack* track = nullptr;
    ObjectRef target;
    ComponentRef tinted;
  };

  bool loadClip();
  void stop();
  void bind();
  void apply(double seconds);

  std::shared_ptr<const AnimationClip> clip_;
  bool clipTried_ = false;
  bool defaultPlayed_ = false;
  const AnimationState* state_ = nullptr;  // inside clip_, which keeps it alive
  double stateSeconds_ = 0;
  bool playing_ = false;
  std::uint32_t playSerial_ = 0;  // moves on with every play and stop
  std::vector<Binding> bindings_;
};

}  // namespace engine
