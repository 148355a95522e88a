/*
 * Boils down everything a frame draws up to its first background blur into one 64-bit number, so
 * that two frames can be compared without storing either. firstBlurNode gives the node index that
 * lookBeneath takes as its limit; lookBeneath then feeds a single Look with the screen, the
 * camera, the sprites and the nodes, in that order. The hash depends on the order of the adds, so
 * the same scene must be walked the same way each time.
 */
#include "engine/blur_keeping.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace engine {

namespace {

// FNV-1a over the bytes of what is added: equal looks give equal numbers, and any one value
// changed gives another (but for a 1 in 2^64 chance).
class Look {
 public:
  // Takes the lowest byte first by shifting, so the result doesn't depend on the machine's byte
  // order.
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  // Works on the bit pattern, not the value: 0.0f and -0.0f compare equal but give different
  // looks.
  void add(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    add(static_cast<std::uint64_t>(bits));
  }
  void add(int v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
  void add(bool v) { add(static_cast<std::uint64_t>(v)); }
  // The length goes in first to keep neighbouring texts apart: "ab" then "c" would otherwise add
  // the same bytes as "a" then "bc".
  void add(std::string_view text) {
    add(static_cast<std::uint64_t>(text.size()));
    for (char c : text) byte(static_cast<unsigned char>(c));
  }
  void add(Vec2 v) { add(v.x), add(v.y); }
  void add(Color c) { add(c.r), add(c.g), add(c.b), add(c.a); }
  void add(const Affine2& m) { add(m.a), add(m.b), add(m.c), add(m.d), add(m.tx), add(m.ty); }
  std::uint64_t value() const { return hash_; }

 private:
  void byte(unsigned char b) { hash_ = (hash_ ^ b) * 0x100000001b3ULL; }
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// What sorts a component's part of the look apart from another kind's with the same values.
enum Kind : std::uint64_t { kSprite = 1, kNode, kImage, kText, kEffect, kBar, kBlur };

// An inactive object ends the descent, so nothing below it is added. A parent comes before its
// children, which makes their order part of the look.
void addSprites(Look& look, const GameObject& object) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get()); s && s->isActiveAndEnabled()) {
      look.add(std::uint64_t{kSprite});
      look.add(s->picture), look.add(s->size), look.add(s->pivot), look.add(s->color);
      look.add(s->flipX), look.add(s->flipY), look.add(s->sortingLayer), look.add(s->order);
      look.add(nodeToWorld(object)), look.add(object.position().z);
      // Ties the entry to this very component: equal values on one with another serial give
      // another look.
      look.add(static_cast<std::uint64_t>(s->serial()));
    }
  for (const GameObject* child : object.children()) addSprites(look, *child);
}

// A mesh effect's fields, whatever its class: they reshape or recolour its label's text.
void addEffect(Look& look, const Component& effect) {
  look.add(std::uint64_t{kEffect});
  const ClassInfo& info = effect.classInfo();
  look.add(info.name);
  // Goes through the registered fields as JSON text, so a field added to an effect's class table
  // counts without a change here.
  for (const auto& field : info.fields) look.add(field->dump(effect).dump());
}

void addNode(Look& look, const UiNode& node) {
  look.add(std::uint64_t{kNode});
  look.add(node.toPixels), look.add(node.min), look.add(node.max);
  for (const auto& component : node.object->components()) {
    const Component* c = component.get();
    // A disabled component adds nothing, so switching one on or off changes the look by its entry
    // appearing or vanishing. The node's own placement is added either way.
    if (!c->isActiveAndEnabled()) continue;
    if (auto* image = dynamic_cast<const Image*>(c)) {
      look.add(std::uint64_t{kImage});
      look.add(image->picture), look.add(image->color);
      look.add(static_cast<int>(image->fillMethod)), look.add(image->fillAmount);
    } else if (auto* label = dynamic_cast<const TextLabel*>(c)) {
      look.add(std::uint64_t{kText});
      look.add(label->text), look.add(label->color), look.add(label->fontSize);
      look.add(static_cast<int>(label->align));
    } else if (dynamic_cast<const MeshEffect*>(c)) {
      addEffect(look, *c);
    } else if (auto* bar = dynamic_cast<const ProgressBar*>(c)) {
      look.add(std::uint64_t{kBar});
      look.add(bar->value);
    } else if (auto* blur = dynamic_cast<const BackgroundBlur*>(c)) {
      look.add(std::uint64_t{kBlur});
      look.add(blur->radiusPixels()), look.add(blur->color);
    }
  }
}

}  // namespace

std::optional<std::size_t> firstBlurNode(const UiLayout& layout) {
  const std::vector<UiNode>& nodes = layout.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (const auto& component : nodes[i].object->components())
      if (component->isActiveAndEnabled() && dynamic_cast<const BackgroundBlur*>(component.get()))
        return i;
  return std::nullopt;
}

std::uint64_t lookBeneath(const Scene& scene, const UiLayout& layout, std::size_t blurNode,
                          ScreenSize screen) {
  Look look;
  look.add(screen.width), look.add(screen.height);
  // Without a camera nothing is added for it, and the sprites still are.
  if (const Camera* camera = findCamera(scene)) {
    look.add(camera->worldToPixels(screen.width, screen.height));
    look.add(camera->orthographicSize), look.add(camera->background);
  }
  for (const GameObject* root : scene.roots()) addSprites(look, *root);
  const std::vector<UiNode>& nodes = layout.nodes();
  // The limit is inclusive: a blurNode of 2 adds nodes 0, 1 and 2, the blur's own among them. The
  // second test ends the loop when the layout has fewer nodes than that.
  for (std::size_t i = 0; i <= blurNode && i < nodes.size(); ++i) addNode(look, nodes[i]);
  return look.value();
}

}  // namespace engine
