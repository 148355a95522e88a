/*
 * Rewrites the label on its own object whenever the Language's revision differs from the one last
 * written.
 */
#include "game/LocalText.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/Language.h"

namespace game {

void LocalText::declare(engine::ClassBuilder<LocalText>& c) {
  c.required("textKey", &LocalText::textKey);
}

void LocalText::apply() {
  if (!language_) language_ = Language::of(*this);
  Language* language = language_.get();
  // Revisions start at 0 and shownRevision_ at -1, so the first call that finds a Language goes on
  // to write.
  if (!language || language->revision() == shownRevision_) return;
  shownRevision_ = language->revision();
  if (auto* label = object().getComponent<engine::TextLabel>())
    label->text = language->text(textKey);
}

IRONWAKE_COMPONENT(LocalText)

}  // namespace game
