/*
 * Routes failed checks to one replaceable handler, which logs and aborts unless another is set,
 * while failOnce only logs and lets its caller go on.
 */
#include "engine/check.h"

#include <cstdlib>

#include "engine/log.h"

namespace engine {
namespace {

void logAndAbort(const char* condition, const char* file, int line, std::string_view message) {
  std::string text =
      std::string(file) + ":" + std::to_string(line) + ": check failed: " + condition;
  if (!message.empty()) text += ": " + std::string(message);
  log(LogLevel::error, text);
  std::abort();
}

// The one handler for the process; atomic, since any thread may fail a check.
std::atomic<CheckHandler>& handler() {
  static std::atomic<CheckHandler> current{&logAndAbort};
  return current;
}

}  // namespace

CheckHandler setCheckHandler(CheckHandler replacement) {
  // A null replacement becomes logAndAbort, so checkFailed has a function to call whatever was
  // passed in.
  return handler().exchange(replacement ? replacement : &logAndAbort);
}

void checkFailed(const char* condition, const char* file, int line, std::string_view message) {
  handler().load()(condition, file, line, message);
}

void failOnce(std::atomic_flag& said, std::string_view where, std::string_view message) {
  // Sets the flag and reads its former value in one step, so of several threads failing together
  // just one logs.
  if (said.test_and_set()) return;
  log(LogLevel::error, std::string(where) + ": " + std::string(message));
}

}  // namespace engine
