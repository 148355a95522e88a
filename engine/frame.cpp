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
//   9. present          the drawn frame goes to the display
//  10. end of frame     removals that are due, then a requested scene load
//
// With frame stats attached, each step's real time is charged to its phase.
#include "engine/frame_stats.h"
#include "engine/platform.h"
#include "engine/runtime.h"

namespace engine {

void Runtime::frame(double realSeconds) {
  PhaseTimer phases(frameStats_);
  platform_.pollInput(*this);
  for (auto& handler : inputHandlers_) handler(*this);
  phases.end(FramePhase::Input);

  physicsAccumulator_ += clock_.beginFrame(realSeconds);
  while (physicsAccumulator_ + kTimeSlack >= options_.fixedStepSeconds) {
    physicsAccumulator_ -= options_.fixedStepSeconds;
    physics_->step(static_cast<float>(options_.fixedStepSeconds));
  }
  phases.end(FramePhase::Physics);

  clock_.advance();

  scene_.startAndUpdate();
  phases.end(FramePhase::Update);

  deferred_.runDue();
  phases.end(FramePhase::Deferred);

  routines_.resumeDue();
  phases.end(FramePhase::Routines);

  visibility_.update();
  phases.end(FramePhase::Visibility);

  platform_.render(*this);
  phases.end(FramePhase::Render);

  platform_.present(*this);
  phases.end(FramePhase::Present);

  scene_.flushRemovals();
  applyPendingSceneLoad();
  phases.end(FramePhase::EndOfFrame);
  phases.closeFrame();
}

}  // namespace engine
