// The frame, in the one order every timing rule of the game depends on:
//
//   1. input            platform events, then scripted input (buttons call operations here)
//   2. physics          fixed steps of game time (0.02 s by default), each with its contacts
//   3. clock            game time moves on by this frame's scaled frame time
//   4. start, update    start for components due to start, then update for every live one
//   5. deferred calls   every call whose time has come
//   6. routines         every routine whose wait is over, each at most once per frame
//   7. visibility       became-visible / became-invisible events against the camera's view
//   8. render
//   9. end of frame     removals that are due, then a requested scene load
#include "engine/platform.h"
#include "engine/runtime.h"

namespace engine {

void Runtime::frame(double realSeconds) {
  platform_.pollInput(*this);
  for (auto& handler : inputHandlers_) handler(*this);

  physicsAccumulator_ += clock_.beginFrame(realSeconds);
  while (physicsAccumulator_ + kTimeSlack >= options_.fixedStepSeconds) {
    physicsAccumulator_ -= options_.fixedStepSeconds;
    physics_->step(static_cast<float>(options_.fixedStepSeconds));
  }

  clock_.advance();

  scene_.startAndUpdate();

  deferred_.runDue();

  routines_.resumeDue();

  visibility_.update();

  platform_.render(*this);

  scene_.flushRemovals();
  applyPendingSceneLoad();
}

}  // namespace engine
