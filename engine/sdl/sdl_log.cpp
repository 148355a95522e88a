#include "engine/sdl/sdl_log.h"

#include <SDL.h>

#include <string>

namespace engine::sdl {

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

SdlLogSink::SdlLogSink()
    : previous_(setLogSink([](LogLevel level, std::string_view message) {
        // The game's name stays on each line: on a desktop SDL writes to the shared stderr.
        const std::string line = "ironwake: " + std::string(message);
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priorityOf(level), "%s", line.c_str());
      })) {}

SdlLogSink::~SdlLogSink() {
  setLogSink(std::move(previous_));
}

}  // namespace engine::sdl
