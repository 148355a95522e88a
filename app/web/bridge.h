#pragma once
// The browser page's bridge to the running game.

namespace engine {
class Runtime;
}

namespace app::web {

/// Answers the page's requests made since the last frame: the scene's dump, the frame figures,
/// and hands on the phone's back gestures as the back key.
/// Called once a frame.
void answerRequests(engine::Runtime& runtime);

}  // namespace app::web
