#include "app/window_loop.h"

#include <chrono>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace app {

using Clock = std::chrono::steady_clock;

#ifdef __EMSCRIPTEN__

namespace {
struct PageLoop {
  WindowFrame frame;
  Clock::time_point last;
};
}  // namespace

// A page must give the browser its thread back between frames: the browser calls the frame at
// each animation frame (a fps of 0), and main returns without ending the program. When the game
// ends (the home menu's quit), the page is told, once the game has let go of the canvas.
int runWindowLoop(WindowFrame frame, FramePacer&) {
  auto* loop = new PageLoop{std::move(frame), Clock::now() - std::chrono::milliseconds(16)};
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* self = static_cast<PageLoop*>(arg);
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - self->last).count();
        self->last = now;
        if (self->frame(seconds, 0)) {
          emscripten_cancel_main_loop();
          delete self;
          // A page cannot close itself: it offers the player to start again instead.
          EM_ASM(if (Module['ironwakeEnded']) Module['ironwakeEnded']());
        }
      },
      loop, 0, false);
  return 0;
}

#else

int runWindowLoop(WindowFrame frame, FramePacer& pacer) {
  for (;;) {
    double waited = 0;
    const double seconds = pacer.beginFrame(waited);
    if (auto code = frame(seconds, waited)) return *code;
  }
}

#endif

}  // namespace app
