#include "game/StartGame.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/runtime.h"

namespace game {

void StartGame::declare(engine::ClassBuilder<StartGame>& c) {
  c.required("scrBar", &StartGame::scrBar);
}

// Started as the scene object is created, so that the waits count from the scene load itself.
void StartGame::awake() {
  startRoutine(progressing());
}

engine::Routine StartGame::progressing() {
  co_await engine::wait(0.5f);
  scrBar->object().setActive(true);
  co_await engine::wait(0.5f);
  scrBar->value = random().range(0.5f, 0.8f);
  co_await engine::wait(0.5f);
  scrBar->value = 1;
  co_await engine::wait(0.1f);
  runtime().requestSceneLoad(1);
}

IRONWAKE_COMPONENT(StartGame)

}  // namespace game
