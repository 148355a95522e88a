#pragma once
// The headless demo's running commentary: one line per event of the game, with the game time,
// for someone watching the autopilot play in a terminal:
//
//     1.6 s  level 1 started, kill target 11
//    74.2 s  boss in sight
//    80.1 s  bomb used, 2 left
//    96.9 s  level 1 won in 1'35: 12 sunk, crew 64, hull 820 of 1000 left
#include <functional>
#include <iosfwd>

namespace engine {
class Runtime;
}

namespace app {

/// Builds the commentary as a per-frame input handler that writes to `out`, which must outlive it.
std::function<void(engine::Runtime&)> makeDemoLog(std::ostream& out);

}  // namespace app
