/*
 * Compares the spawner's level and the language revision with the pair last shown, and rewrites
 * the caption when either differs.
 */
#include "game/LevelCover.h"

#include "engine/fields.h"
#include "game/InstantiateEnemys.h"
#include "game/Language.h"

namespace game {

void LevelCover::declare(engine::ClassBuilder<LevelCover>& c) {
  c.required("insEnemys", &LevelCover::insEnemys).required("label", &LevelCover::label);
}

void LevelCover::update() {
  if (!language_) language_ = Language::of(*this);
  const int level = insEnemys->Level;
  // Without a Language the revision counts as 0, so after the first write only a new level
  // rewrites the bare number.
  const int revision = language_ ? language_->revision() : 0;
  if (level == shown_ && revision == shownRevision_) return;
  shown_ = level;
  shownRevision_ = revision;
  label->text = language_ ? language_->text("cover.level", level) : std::to_string(level);
}

IRONWAKE_COMPONENT(LevelCover)

}  // namespace game
