/*
 * Writes each ship template's hull and speed, the chosen ship's mark and the merit into their
 * labels. The figures come from the CanvaScr on the topmost object above this one; the index into
 * its BattleshipTs also picks the hull and speed labels.
 */
#include "game/ShipStats.h"

#include <cstdio>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/Language.h"

namespace game {

namespace {

// Speeds are a few world units per second with one decimal in the templates: "2.4".
std::string oneDecimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
  return text;
}

}  // namespace

void ShipStats::declare(engine::ClassBuilder<ShipStats>& c) {
  c.required("hullTexts", &ShipStats::hullTexts)
      .required("speedTexts", &ShipStats::speedTexts)
      .required("chosenMarks", &ShipStats::chosenMarks)
      .required("meritText", &ShipStats::meritText);
}

void ShipStats::update() {
  const Language* language = Language::of(*this);
  // Only a language change is noticed here; a new merit or another chosen ship needs a direct call
  // of show().
  if (language && language->revision() != shownRevision_) show();
}

void ShipStats::show() {
  engine::GameObject* root = &object();
  while (root->parent()) root = root->parent();
  const auto* canScr = root->getComponent<CanvaScr>();
  Language* language = Language::of(*this);
  // Recorded before the CanvaScr test, so that without one update() does not repeat the attempt
  // every frame.
  if (language) shownRevision_ = language->revision();
  auto say = [&](std::string_view key, const std::string& value) {
    return language ? language->text(key, value) : value;
  };
  if (!canScr) return;
  for (std::size_t i = 0; i < canScr->BattleshipTs.size(); ++i) {
    const auto* ship = canScr->BattleshipTs[i]->getComponent<Battleship>();
    if (!ship) continue;
    // The label lists may be shorter than the ship list; ships beyond their end get no text.
    if (i < hullTexts.size()) hullTexts[i]->text = say("home.hull", std::to_string(ship->IniHP));
    if (i < speedTexts.size()) speedTexts[i]->text = say("home.speed", oneDecimal(ship->moveSpeed));
  }
  const int chosen = prefs().getInt(keys::BattleshipIndex);
  for (std::size_t i = 0; i < chosenMarks.size(); ++i)
    chosenMarks[i]->setActive(static_cast<int>(i) == chosen);
  meritText->text = say("home.merit", std::to_string(canScr->Merit));
}

IRONWAKE_COMPONENT(ShipStats)

}  // namespace game
