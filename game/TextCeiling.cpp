/*
 * Each frame, pushes the layer's children back down when their labels reach above the lowest
 * visible line. ceiling() and labelTop() both measure in screen rows, where y grows downward, and
 * hold() turns the overlap into world units through the camera's scale. Nothing is remembered
 * between frames, so a line that appears, hides or goes blank counts from the next pass.
 */
#include "game/TextCeiling.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace game {

namespace {

// The screen rows (y down) that a laid-out rectangle spans.
struct Rows {
  // The limits start inverted, so the first corner measured replaces both.
  float top = std::numeric_limits<float>::max();
  float bottom = std::numeric_limits<float>::lowest();
};

Rows rowsOf(const engine::UiNode& node) {
  Rows rows;
  // All four corners are mapped because under a rotation any of them can be the highest or lowest.
  for (const engine::Vec2 corner : {node.min, node.max, engine::Vec2{node.min.x, node.max.y},
                                    engine::Vec2{node.max.x, node.min.y}}) {
    const float y = node.toPixels.apply(corner).y;
    rows.top = std::min(rows.top, y);
    rows.bottom = std::max(rows.bottom, y);
  }
  return rows;
}

// The highest screen row of any label in the number's branch, or nothing when none is laid out.
std::optional<float> labelTop(const engine::GameObject& object, engine::ScreenSize screen) {
  std::optional<float> top;
  if (object.getComponent<engine::TextLabel>())
    if (const auto node = engine::UiLayout::place(object, screen)) top = rowsOf(*node).top;
  // A branch without a laid-out label returns nothing and leaves the result as it was.
  for (const engine::GameObject* child : object.children())
    if (const auto below = labelTop(*child, screen)) top = std::min(top.value_or(*below), *below);
  return top;
}

}  // namespace

void TextCeiling::declare(engine::ClassBuilder<TextCeiling>& c) {
  c.required("lines", &TextCeiling::lines);
}

void TextCeiling::start() {
  startRoutine(holding());
}

engine::Routine TextCeiling::holding() {
  for (;;) {
    hold();
    co_await engine::nextFrame();
  }
}

std::optional<float> TextCeiling::ceiling(engine::ScreenSize screen) const {
  std::optional<float> lowest;
  for (const engine::ObjectRef& line : lines) {
    const engine::GameObject* shown = line.get();
    if (!shown || !shown->activeInHierarchy()) continue;
    if (const auto* label = shown->getComponent<engine::TextLabel>(); label && label->text.empty())
      continue;
    // Rows grow downward, so the lowest edge on screen is the largest bottom value.
    if (const auto node = engine::UiLayout::place(*shown, screen))
      lowest = std::max(lowest.value_or(rowsOf(*node).bottom), rowsOf(*node).bottom);
  }
  return lowest;
}

void TextCeiling::hold() {
  if (object().childCount() == 0) return;
  const engine::ScreenSize screen = runtime().platform().screenSize();
  const engine::Camera* camera = engine::findCamera(runtime().scene());
  const auto below = ceiling(screen);
  if (!camera || !below) return;
  const float pixelsPerUnit = camera->worldToPixels(screen.width, screen.height).scale();
  if (pixelsPerUnit <= 0) return;
  for (engine::GameObject* number : object().children()) {
    const auto top = labelTop(*number, screen);
    if (!top || *top >= *below) continue;
    engine::Vec3 at = number->position();
    // With the line's bottom at row 120, a label top at row 100 and 50 pixels per unit, the number
    // drops 20 / 50 = 0.4 units.
    at.y -= (*below - *top) / pixelsPerUnit;  // world y is up, screen rows down
    number->setPosition(at);
  }
}

IRONWAKE_COMPONENT(TextCeiling)

}  // namespace game
