// The page's look at the game: when the page sets Module.ironwakeDumpWanted, the next frame
// hands it the scene's dump (the same JSON as --dump) through Module.ironwakeDumped(text).
#include "app/web/bridge.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "engine/dump.h"

namespace app::web {

void answerDumpRequest(engine::Runtime& runtime) {
  if (!EM_ASM_INT({ return Module['ironwakeDumpWanted'] ? 1 : 0; })) return;
  const std::string text =
      engine::dumpScene(runtime).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EM_ASM(
      {
        Module['ironwakeDumpWanted'] = false;
        Module['ironwakeDumped'](UTF8ToString($0));
      },
      text.c_str());
}

}  // namespace app::web
