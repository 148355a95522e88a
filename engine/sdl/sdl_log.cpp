#include "engine/sdl/sdl_log.h"

#include <SDL.h>

#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::sdl {

#ifndef __EMSCRIPTEN__
namespace {

SDL_LogPriority priorityOf(LogLevel level) {
  switch (level) {
    case LogLevel::info:
      return SDL_LOG_PRIORITY_INFO;
    case LogLevel::warning:
      return SDL_LOG_PRIORITY_WARN;
    case LogLevel::error:
      return SDL_LOG_PRIORITY_ERROR;
  }
  return SDL_LOG_PRIORITY_ERROR;
}

}  // namespace
#endif

SdlLogSink::SdlLogSink()
    : previous_(setLogSink([](LogLevel level, std::string_view message) {
#ifdef __EMSCRIPTEN__
        // The page's console is the game's alone and marks each line's level itself: the line is
        // the message, without SDL's level or the game's name before it.
        const int console = level == LogLevel::error     ? EM_LOG_ERROR
                            : level == LogLevel::warning ? EM_LOG_WARN
                                                         : EM_LOG_CONSOLE;
        emscripten_log(console, "%s", std::string(message).c_str());
#else
        // The game's name stays on each line: on a desktop SDL writes to the shared stderr.
        const std::string line = "ironwake: " + std::string(message);
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priorityOf(level), "%s", line.c_str());
#endif
      })) {
}

SdlLogSink::~SdlLogSink() {
  setLogSink(std::move(previous_));
}

}  // namespace engine::sdl
