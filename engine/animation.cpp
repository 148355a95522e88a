#include "engine/animation.h"

#include "engine/fields.h"

namespace engine {

void AnimationPlayer::declare(ClassBuilder<AnimationPlayer>& c) {
  c.field("clip", &AnimationPlayer::clip).field("defaultState", &AnimationPlayer::defaultState);
}

void AnimationPlayer::play(std::string_view state) {
  state_ = std::string(state);
  stateTime_ = 0;
}

IRONWAKE_COMPONENT(AnimationPlayer)

}  // namespace engine
