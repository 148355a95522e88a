#pragma once
// The diagnostics sink of the SDL backend: SDL_Log, which is logcat on Android and stderr on a
// desktop; in a browser page, the page's console.
#include "engine/log.h"

namespace engine::sdl {

/// Sends every engine::log message to SDL_Log while it lives, then gives the previous sink back.
/// Main thread only for its construction and end; messages may come from any thread.
class SdlLogSink {
 public:
  SdlLogSink();
  ~SdlLogSink();
  SdlLogSink(const SdlLogSink&) = delete;
  SdlLogSink& operator=(const SdlLogSink&) = delete;

 private:
  LogSink previous_;
};

}  // namespace engine::sdl
