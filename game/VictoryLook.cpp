/*
 * Keeps the panel's original title, font sizes and number positions, and switches between them and
 * the Chinese look when the language's revision changes. awake() must record them before anything
 * alters the panel, since apply() restores from that copy.
 */
#include "game/VictoryLook.h"

#include <cstddef>

#include "engine/fields.h"
#include "engine/object.h"
#include "game/Language.h"
#include "game/VictoryUI.h"

namespace game {

void VictoryLook::declare(engine::ClassBuilder<VictoryLook>& c) {
  c.required("title", &VictoryLook::title)
      .required("captions", &VictoryLook::captions)
      .required("chineseTitle", &VictoryLook::chineseTitle);
}

void VictoryLook::awake() {
  sceneTitle_ = title->picture;
  for (const engine::Ref<engine::TextLabel>& caption : captions) {
    const engine::GameObject* number = caption->object().child(0);
    // A caption without a number still gets an entry, so that indexes here match those in
    // captions.
    sceneCaptions_.push_back(
        {caption->fontSize, number ? number->localPosition() : engine::Vec3{}});
  }
  // VictoryUI speaks the language of this first showing; only a later choice is this one's.
  language_ = Language::of(*this);
  if (language_) shownRevision_ = language_->revision();
}

void VictoryLook::apply() {
  Language* language = language_.get();
  // Comparing revisions makes the call from each update cheap, and lets onEnable() catch up on a
  // choice made while the panel was hidden.
  if (!language || language->revision() == shownRevision_) return;
  shownRevision_ = language->revision();
  const bool chinese = VictoryUI::isChinese(language->current());
  title->picture = chinese ? chineseTitle : sceneTitle_;
  for (std::size_t i = 0; i < captions.size() && i < sceneCaptions_.size(); ++i) {
    engine::TextLabel& caption = *captions[i].get();
    if (chinese) {
      VictoryUI::layOutChinese(caption);
      continue;
    }
    caption.fontSize = sceneCaptions_[i].fontSize;
    if (engine::GameObject* number = caption.object().child(0))
      number->setLocalPosition(sceneCaptions_[i].numberPosition);
  }
}

IRONWAKE_COMPONENT(VictoryLook)

}  // namespace game
