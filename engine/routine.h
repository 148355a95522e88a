#pragma once
// Timed routines: C++20 coroutines that wait seconds of game time or one frame.
//
//   engine::Routine Battleship::HitPause() {
//     isHitPause = true;
//     co_await engine::wait(0.05f);
//     isHitPause = false;
//   }
//
// Starting a routine (Component::startRoutine) runs it at once up to its first wait. A waiting
// routine resumes at most once per frame, on the first frame whose game clock has reached its due
// time. It ends when the object of the component that started it is deactivated or removed.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// libc++ before 15 (the browser build's) has the coroutine library under its draft name only.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;
class GameClock;
class RoutineScheduler;

struct RoutinePromise;

/// The owning handle of one routine's coroutine frame. Move-only; destroying an unstarted routine
/// frees its frame.
class Routine {
 public:
  using promise_type = RoutinePromise;
  explicit Routine(std::coroutine_handle<RoutinePromise> handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine();

  /// Hands the frame over to the scheduler.
  std::coroutine_handle<RoutinePromise> release() {
    auto h = handle_;
    handle_ = {};
    return h;
  }

 private:
  std::coroutine_handle<RoutinePromise> handle_;
};

/// The routines a component owns, so that deactivation can end them without a search.
class RoutineList {
 public:
  RoutinePromise* head = nullptr;
};

struct RoutinePromise {
  RoutineScheduler* scheduler = nullptr;
  Component* owner = nullptr;
  RoutinePromise* nextOfOwner = nullptr;
  RoutinePromise* prevOfOwner = nullptr;
  double dueTime = 0;           ///< game-clock seconds at which a timed wait ends
  bool waitsForFrame = false;   ///< waiting for the next frame rather than a time
  std::uint64_t lastFrame = 0;  ///< frame of the latest resumption (at most one per frame)
  std::size_t slot = 0;         ///< index in the scheduler's list
  bool running = false;
  bool cancelled = false;

  Routine get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
  }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();
};

/// Awaitable: suspends the routine for `seconds` of game time.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> handle) const noexcept;
  void await_resume() const noexcept {}
};

/// Awaitable: suspends the routine until the next frame.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> handle) const noexcept;
  void await_resume() const noexcept {}
};

/// `co_await wait(0.5f)`: wait half a second of game time.
inline WaitSeconds wait(double seconds) {
  return WaitSeconds{seconds};
}
/// `co_await nextFrame()`: wait one frame.
inline WaitFrame nextFrame() {
  return WaitFrame{};
}

/// Runs every live routine of a runtime. Owned by the runtime.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const GameClock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Takes over `routine` for `owner` and runs it up to its first wait.
  void start(Component& owner, Routine routine);
  /// Ends every routine of `owner` (its object was deactivated or is being removed).
  void stopAll(Component& owner);
  /// Resumes each routine whose wait is over, at most once per frame.
  void resumeDue();
  /// Ends every routine (scene change).
  void clear();

  /// The number of routines that have not ended.
  std::size_t count() const { return liveCount_; }
  const GameClock& clock() const { return clock_; }

 private:
  void resume(RoutinePromise& promise);
  void finish(RoutinePromise& promise);
  void sweep();
  static void unlink(RoutinePromise& promise);

  const GameClock& clock_;
  std::vector<RoutinePromise*> live_;
  std::size_t liveCount_ = 0;
  bool sweepNeeded_ = false;
};

}  // namespace engine
