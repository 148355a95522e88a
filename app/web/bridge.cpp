// The page's look at the game: when the page sets Module.ironwakeDumpWanted, the next frame
// hands it, through Module.ironwakeDumped(text), {"scene": the dump --dump prints, "screen":
// [width, height] in pixels, "renderer": SDL's renderer, "controls": {"Hud/Fire": [x, y] in
// pixels, ...}} where controls are the centres of the on-screen buttons laid out now, so that a
// test can touch them.
#include "app/web/bridge.h"

#include <SDL.h>
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/dump.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace app::web {
namespace {

std::string pathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::GameObject* up = object.parent(); up; up = up->parent())
    path = up->name() + "/" + path;
  return path;
}

nlohmann::json controls(engine::Runtime& runtime, engine::ScreenSize screen) {
  nlohmann::json out = nlohmann::json::object();
  const engine::UiLayout layout(runtime.scene(), screen);  // named: the loop reads into it
  for (const engine::UiNode& node : layout.nodes()) {
    if (!node.object->getComponent<engine::Button>()) continue;
    const engine::Vec2 centre = node.toPixels.apply((node.min + node.max) * 0.5f);
    out[pathOf(*node.object)] = {centre.x, centre.y};
  }
  return out;
}

std::string rendererName() {
  SDL_Window* window = SDL_GetWindowFromID(1);  // the game's only window
  SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return "none";
  return info.name;
}

}  // namespace

void answerDumpRequest(engine::Runtime& runtime) {
  if (!EM_ASM_INT({ return Module['ironwakeDumpWanted'] ? 1 : 0; })) return;
  const engine::ScreenSize screen = runtime.platform().screenSize();
  const nlohmann::json answer = {{"scene", engine::dumpScene(runtime)},
                                 {"screen", {screen.width, screen.height}},
                                 {"renderer", rendererName()},
                                 {"controls", controls(runtime, screen)}};
  const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  EM_ASM(
      {
        Module['ironwakeDumpWanted'] = false;
        Module['ironwakeDumped'](UTF8ToString($0));
      },
      text.c_str());
}

}  // namespace app::web
