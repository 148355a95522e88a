#pragma once
// The browser page's bridge to the running game.

namespace engine {
class Runtime;
}

namespace app::web {

/// Answers the page's request for the scene's dump, if it made one since the last frame.
/// Called once a frame.
void answerDumpRequest(engine::Runtime& runtime);

}  // namespace app::web
