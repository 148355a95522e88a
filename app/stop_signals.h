#pragma once
// SIGTERM and SIGINT end the game within a second, whatever it is doing.
#include <atomic>
#include <thread>

namespace app {

/// While it lives, SIGTERM and SIGINT (a system shutting down, Ctrl-C) no longer end the process
/// at once: the run loop sees `requested()` at its next frame and ends as after the last frame,
/// so no save is cut. A run still going a second after the signal (a frame that never ends) is
/// ended there and then with the signal's exit code, 128 + its number. One at a time, made on
/// the main thread before any other thread starts, so that no other thread takes the signals.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// The signal that asked the game to end, or 0.
  int requested() const { return signal_.load(); }

 private:
  void watch();

  std::atomic<int> signal_{0};
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

}  // namespace app
