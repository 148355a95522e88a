/*
 * Exposes one bindable method that hands the store address from the scene data to the platform
 * layer to open.
 */
#include "game/ComBoScript.h"

#include "engine/fields.h"
#include "engine/platform.h"
#include "engine/runtime.h"

namespace game {

void ComBoScript::declare(engine::ClassBuilder<ComBoScript>& c) {
  c.field("storePageUrl", &ComBoScript::storePageUrl).method("AppLink", &ComBoScript::AppLink);
}

void ComBoScript::AppLink() {
  runtime().platform().openUrl(storePageUrl);
}

IRONWAKE_COMPONENT(ComBoScript)

}  // namespace game
