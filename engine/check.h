#pragma once
// Checks of what the code itself promises (not of outside data, which gets a clear error).
//
// 1. IRONWAKE_CHECK(condition) and IRONWAKE_CHECK_MSG(condition, message) hold in every build,
//    Release included; only a build that defines IRONWAKE_NO_CHECKS leaves them out.
// 2. A failed check goes to the check handler: by default it logs the condition, the place and
//    the message as an error and aborts. setCheckHandler replaces it (a test's handler may throw
//    to step out of the failing code; one that returns lets the code go on).
// 3. IRONWAKE_CHECK_OR_RETURN(condition, object, message[, value]) is for what the game can live
//    through: when the condition fails it logs once per place, naming the object's path, and
//    returns from the function (with `value`).
#include <atomic>
#include <string>
#include <string_view>

namespace engine {

/// Receives a failed check: the condition as written, the file and line, and a message.
using CheckHandler = void (*)(const char* condition, const char* file, int line,
                              std::string_view message);

/// Replaces the check handler (nullptr: the default one) and returns the one it replaces.
CheckHandler setCheckHandler(CheckHandler handler);

/// Hands a failed check to the handler.
void checkFailed(const char* condition, const char* file, int line, std::string_view message);

/// Logs "`where`: `message`" as an error the first time `said` is found clear.
void failOnce(std::atomic_flag& said, std::string_view where, std::string_view message);

}  // namespace engine

#ifdef IRONWAKE_NO_CHECKS
#define IRONWAKE_CHECK_MSG(condition, message) ((void)0)
#else
#define IRONWAKE_CHECK_MSG(condition, message) \
  ((condition) ? (void)0 : ::engine::checkFailed(#condition, __FILE__, __LINE__, (message)))
#endif
#define IRONWAKE_CHECK(condition) IRONWAKE_CHECK_MSG(condition, "")

#define IRONWAKE_CHECK_OR_RETURN(condition, object, message, ...)     \
  do {                                                                \
    if (!(condition)) {                                               \
      static std::atomic_flag ironwake_said_ = ATOMIC_FLAG_INIT;      \
      ::engine::failOnce(ironwake_said_, (object).path(), (message)); \
      return __VA_ARGS__;                                             \
    }                                                                 \
  } while (false)
