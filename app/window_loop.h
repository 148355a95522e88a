#pragma once
// The frame loop of a window: paced by the display, on the desktop or in a browser page.
#include <functional>
#include <optional>

#include "app/frame_pacer.h"

namespace app {

/// One frame of a run, given the real seconds since the previous one and how many of them went
/// to waiting for it; the exit code once the run is over.
using WindowFrame = std::function<std::optional<int>(double seconds, double waitedSeconds)>;

/// Calls `frame` once per display frame until it returns an exit code. On the desktop this
/// blocks, paced by `pacer` (the display's vsync or a timer), and returns that code. In a browser
/// page it returns 0 at once: the page's animation frames call `frame` from then on (it keeps
/// what it captures alive) and stop when it returns a code; `pacer` is not used there.
int runWindowLoop(WindowFrame frame, FramePacer& pacer);

}  // namespace app
