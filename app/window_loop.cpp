#include "app/window_loop.h"

#include <chrono>
#include <memory>
#include <thread>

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
// each animation frame (a fps of 0), and main returns without ending the program.
int runWindowLoop(WindowFrame frame) {
  auto* loop = new PageLoop{std::move(frame), Clock::now() - std::chrono::milliseconds(16)};
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* self = static_cast<PageLoop*>(arg);
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - self->last).count();
        self->last = now;
        if (self->frame(seconds)) {
          emscripten_cancel_main_loop();
          delete self;
        }
      },
      loop, 0, false);
  return 0;
}

#else

int runWindowLoop(WindowFrame frame) {
  const auto pace =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  // The first frame goes at once: nothing has been drawn yet to pace against.
  auto last = Clock::now() - pace;
  for (;;) {
    std::this_thread::sleep_until(last + pace);
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    if (auto code = frame(seconds)) return *code;
  }
}

#endif

}  // namespace app
