#include "app/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "engine/log.h"

namespace app {

#ifdef __EMSCRIPTEN__

// A browser page gets no signals (closing its tab ends it), and has no threads to take them.
StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;
void StopSignals::watch() {}

#else

namespace {

constexpr auto kGrace = std::chrono::seconds(1);
constexpr long kPollNanoseconds = 20'000'000;

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

// The signals are blocked and taken by one thread with sigtimedwait: no handler runs inside an
// interrupted frame, and nothing but this object needs to know.
StopSignals::StopSignals() {
  const sigset_t set = stopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
  done_ = true;
  // Woken now by a signal it takes, sent to it alone, rather than at its next look: a quit
  // would wait for that.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  // A signal that came after the run ended still ends the process, as it would have without us.
  const sigset_t set = stopSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void StopSignals::watch() {
  const sigset_t set = stopSet();
  const timespec poll{0, kPollNanoseconds};
  while (!done_) {
    const int got = sigtimedwait(&set, nullptr, &poll);
    if (done_) return;
    if (got <= 0) continue;  // a timeout or EINTR
    signal_ = got;
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    while (!done_ && std::chrono::steady_clock::now() < deadline)
      sigtimedwait(&set, nullptr, &poll);
    if (done_) return;
    engine::log(engine::LogLevel::error,
                "still busy a second after signal " + std::to_string(got) + "; ending now");
    ::_exit(128 + got);
  }
}

#endif

}  // namespace app
