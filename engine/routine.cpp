/*
 * Runs coroutines on behalf of components and resumes them at the frame or time they asked for.
 * start takes over the coroutine and runs its first step at once; a wait records its condition in
 * the promise, and resumeDue tests it later. A promise sits in live_ by slot and, until unlinked,
 * in its owner's list, which lets stopAll end one component's routines together.
 */
#include "engine/routine.h"

#include <cstdlib>

#include "engine/check.h"
#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"

namespace engine {

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void RoutinePromise::unhandled_exception() {
  log(LogLevel::error, "a timed routine threw an exception");
  std::abort();
}

void WaitSeconds::await_suspend(std::coroutine_handle<RoutinePromise> handle) const noexcept {
  RoutinePromise& p = handle.promise();
  // An earlier WaitFrame leaves this flag set, and resumeDue would then ignore dueTime.
  p.waitsForFrame = false;
  p.dueTime = p.scheduler->clock().timeExact() + seconds;
}

void WaitFrame::await_suspend(std::coroutine_handle<RoutinePromise> handle) const noexcept {
  handle.promise().waitsForFrame = true;
}

RoutineScheduler::~RoutineScheduler() {
  clear();
}

void RoutineScheduler::start(Component& owner, Routine routine) {
  auto handle = routine.release();
  IRONWAKE_CHECK_MSG(handle, "startRoutine needs a routine that has not been started");
  if (!handle) return;
  RoutinePromise& p = handle.promise();
  p.scheduler = this;
  p.owner = &owner;
  // Marks the current frame as used, so a resumeDue later in it does not run a second step.
  p.lastFrame = clock_.frame();
  p.nextOfOwner = owner.routines_.head;
  if (p.nextOfOwner) p.nextOfOwner->prevOfOwner = &p;
  owner.routines_.head = &p;
  p.slot = live_.size();
  live_.push_back(&p);
  ++liveCount_;
  resume(p);
}

void RoutineScheduler::resume(RoutinePromise& p) {
  // While this is set, stopAll only marks the routine cancelled, since its frame is executing; the
  // check after resume then ends it.
  p.running = true;
  std::coroutine_handle<RoutinePromise>::from_promise(p).resume();
  p.running = false;
  if (p.cancelled || std::coroutine_handle<RoutinePromise>::from_promise(p).done()) finish(p);
}

void RoutineScheduler::unlink(RoutinePromise& p) {
  // stopAll has already unlinked a routine cancelled while running, so finish arrives here again
  // with no owner.
  if (!p.owner) return;
  if (p.prevOfOwner)
    p.prevOfOwner->nextOfOwner = p.nextOfOwner;
  else
    p.owner->routines_.head = p.nextOfOwner;
  if (p.nextOfOwner) p.nextOfOwner->prevOfOwner = p.prevOfOwner;
  p.owner = nullptr;
  p.prevOfOwner = p.nextOfOwner = nullptr;
}

void RoutineScheduler::finish(RoutinePromise& p) {
  // The frame is freed now; its slot in live_ is cleared by the next sweep.
  unlink(p);
  live_[p.slot] = nullptr;
  --liveCount_;
  sweepNeeded_ = true;
  std::coroutine_handle<RoutinePromise>::from_promise(p).destroy();
}

void RoutineScheduler::stopAll(Component& owner) {
  while (RoutinePromise* p = owner.routines_.head) {
    if (p->running) {
      // It is on the call stack: it ends when it next suspends.
      p->cancelled = true;
      unlink(*p);
    } else {
      finish(*p);
    }
  }
}

void RoutineScheduler::resumeDue() {
  const double now = clock_.timeExact();
  const std::uint64_t frame = clock_.frame();
  // Routines started during this pass are not visited: they already ran their first step.
  const std::size_t count = live_.size();
  // Indexes rather than iterators, because a resumed routine may start others and make live_
  // reallocate.
  for (std::size_t i = 0; i < count; ++i) {
    RoutinePromise* p = live_[i];
    if (!p || p->cancelled || p->running || p->lastFrame == frame) continue;
    // The slack accepts a time just short of dueTime, so a rounding difference does not cost
    // another frame.
    if (!p->waitsForFrame && now + kTimeSlack < p->dueTime) continue;
    p->lastFrame = frame;
    resume(*p);
  }
  if (sweepNeeded_) sweep();
}

void RoutineScheduler::sweep() {
  std::size_t kept = 0;
  for (RoutinePromise* p : live_) {
    if (!p) continue;
    // finish clears the entry in live_ through this index, so it must follow the move.
    p->slot = kept;
    live_[kept++] = p;
  }
  live_.resize(kept);
  sweepNeeded_ = false;
}

void RoutineScheduler::clear() {
  while (!live_.empty()) {
    RoutinePromise* p = live_.back();
    live_.pop_back();
    if (!p) continue;
    // The owner's list must drop the promise before its memory is freed.
    unlink(*p);
    std::coroutine_handle<RoutinePromise>::from_promise(*p).destroy();
  }
  liveCount_ = 0;
  sweepNeeded_ = false;
}

}  // namespace engine
