#pragma once
// The frame loop of a window: paced by the display, on the desktop or in a browser page.
#include <functional>
#include <optional>

namespace app {

/// One frame of a run, given the real seconds since the previous one; the exit code once the run
/// is over.
using WindowFrame = std::function<std::optional<int>(double seconds)>;

/// Calls `frame` once per display frame until it returns an exit code. On the desktop this
/// blocks, paced to 60 Hz, and returns that code. In a browser page it returns 0 at once: the
/// page's animation frames call `frame` from then on (it keeps what it captures alive) and stop
/// when it returns a code.
int runWindowLoop(WindowFrame frame);

}  // namespace app
