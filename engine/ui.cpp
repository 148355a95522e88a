// The UI toolkit: scene-data readers, bindings, the components' own logic, text meshes and the
// layout. Sections: field readers · bindings · components · text · images and bars · layout.
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/check.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

// The words are matched exactly, case included. dump writes the words that load accepts, so a
// saved value reads back the same.
template <>
struct FieldTraits<TextAlign> : PlainFieldTraits<TextAlign> {
  static std::string kind() { return "\"left\", \"center\" or \"right\""; }
  static void load(const nlohmann::json& v, TextAlign& out, LoadContext&) {
    if (v == "left")
      out = TextAlign::Left;
    else if (v == "center")
      out = TextAlign::Center;
    else if (v == "right")
      out = TextAlign::Right;
    else
      fields::fail("expected \"left\", \"center\" or \"right\", got " + fields::describe(v));
  }
  static nlohmann::json dump(TextAlign v) {
    return v == TextAlign::Left ? "left" : v == TextAlign::Center ? "center" : "right";
  }
};

// kind, load and dump must change together when a method is added: dump writes "radial" for
// whatever is neither None nor Horizontal.
template <>
struct FieldTraits<FillMethod> : PlainFieldTraits<FillMethod> {
  static std::string kind() { return "\"none\", \"horizontal\" or \"radial\""; }
  static void load(const nlohmann::json& v, FillMethod& out, LoadContext&) {
    if (v == "none")
      out = FillMethod::None;
    else if (v == "horizontal")
      out = FillMethod::Horizontal;
    else if (v == "radial")
      out = FillMethod::Radial;
    else
      fields::fail("expected \"none\", \"horizontal\" or \"radial\", got " + fields::describe(v));
  }
  static nlohmann::json dump(FillMethod v) {
    return v == FillMethod::None ? "none" : v == FillMethod::Horizontal ? "horizontal" : "radial";
  }
};

// Resolves the names to the class and method at load, so that a misspelt binding is reported with
// the scene data and not when the control is used. The steps after each fields::fail rely on it
// not returning.
void FieldTraits<OperationBinding>::load(const nlohmann::json& v, OperationBinding& out,
                                         LoadContext& ctx) {
  // Null is how an unbound control is written; it resets the whole binding, including anything an
  // earlier load left in it.
  if (v.is_null()) {
    out = {};
    return;
  }
  if (!v.is_object())
    fields::fail("expected {\"target\", \"component\", \"method\"}, got " + fields::describe(v));
  // Presence is tested before v[key], since indexing a const JSON object by a missing key is not
  // allowed.
  for (const char* key : {"target", "component", "method"})
    if (!v.contains(key) || !v[key].is_string())
      fields::fail(std::string("binding needs a string \"") + key + "\"");
  out.target = fields::loadRef(v["target"], ctx);
  out.component = v["component"].get<std::string>();
  out.method = v["method"].get<std::string>();
  const ClassInfo* info = ComponentRegistry::instance().find(out.component);
  if (!info) fields::fail("unknown component \"" + out.component + "\"");
  const MethodInfo* method = info->method(out.method);
  if (!method) fields::fail(out.component + " has no operation \"" + out.method + "\"");
  out.classInfo = info;
  out.methodInfo = method;
  // A binding without "arg" must not keep the argument of an earlier load.
  out.arg = std::monostate{};
  if (auto it = v.find("arg"); it != v.end()) {
    const nlohmann::json& a = *it;
    // Integers are tested before numbers in general, because is_number() is true for them too: 3
    // is stored as an int, 3.5 as a float. An object counts as an argument when it has an "object"
    // key, which is read as a reference.
    if (a.is_boolean())
      out.arg = a.get<bool>();
    else if (a.is_number_integer())
      out.arg = a.get<int>();
    else if (a.is_number())
      out.arg = fields::loadFloat(a);
    else if (a.is_string())
      out.arg = a.get<std::string>();
    else if (a.is_object() && a.contains("object"))
      out.arg = fields::loadRef(a["object"], ctx);
    else
      fields::fail("unsupported argument " + fields::describe(a));
  }
  if (!coerceArgument(method->arg, out.arg))
    fields::fail("argument does not fit " + out.component + "." + out.method);
  // A null target or a template is let through here; for the others the named component must
  // already be on the object.
  if (out.target && !out.target->isTemplate() && !out.target->findComponent(out.component))
    fields::fail("object \"" + out.target->path() + "\" has no " + out.component + " component");
}

// An empty binding is written as null, which load turns back into an empty one.
nlohmann::json FieldTraits<OperationBinding>::dump(const OperationBinding& b) {
  if (b.empty()) return nullptr;
  return {{"target", fields::dumpRef(b.target)}, {"component", b.component}, {"method", b.method}};
}

// After the plain copy, both object references, the target and an object argument, go through the
// clone map; otherwise a cloned control would still point at the original's objects. The class and
// method pointers need no mapping, since they describe types and not instances.
void FieldTraits<OperationBinding>::copy(const OperationBinding& from, OperationBinding& to,
                                         const CloneMap& map) {
  to = from;
  to.target = map.map(from.target);
  if (const ObjectRef* ref = std::get_if<ObjectRef>(&from.arg)) to.arg = map.map(*ref);
}

// Finds the component to call anew each time, so a target that has gone gives nullptr instead of a
// stale pointer. Only the class and method descriptions are cached.
Component* OperationBinding::targetComponent() const {
  GameObject* object = target.get();
  if (!object || method.empty()) return nullptr;
  // A binding that load filled has these set already; one given only names is resolved on first
  // use. While the class stays unknown the lookup is repeated on each call.
  if (!classInfo) {
    classInfo = ComponentRegistry::instance().find(component);
    methodInfo = classInfo ? classInfo->method(method) : nullptr;
  }
  if (!methodInfo) return nullptr;
  // Compares the addresses of class descriptions, so the class must match exactly, and the first
  // such component on the object wins.
  for (const auto& c : object->components())
    if (&c->classInfo() == classInfo) return c.get();
  // The loader checked the component; one removed since leaves a control that does nothing.
  IRONWAKE_CHECK_OR_RETURN(false, *object,
                           "a control calls " + component + "." + method + ", but the " +
                               component + " component is gone",
                           nullptr);
}

// Does nothing when there is no component to call. It does not consult ready(), so a caller that
// needs an active, started target has to ask first.
void OperationBinding::call() const {
  if (Component* c = targetComponent()) methodInfo->call(*c, arg);
}

bool OperationBinding::ready() const {
  const Component* c = targetComponent();
  return c && c->isActiveAndEnabled() && c->started();
}

void Canvas::declare(ClassBuilder<Canvas>& c) {
  c.field("worldSpace", &Canvas::worldSpace).field("sortingOrder", &Canvas::sortingOrder);
}

void CanvasScaler::declare(ClassBuilder<CanvasScaler>& c) {
  c.field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// Returns screen pixels per canvas unit. The width and height ratios are blended as logarithms, so
// doubling one side and halving the other cancel out at a match of 0.5. With a reference of 1920 ×
// 1080 and a screen of 1920 × 2160, the logs are 0 and 1: match 0 gives 1, match 1 gives 2, and
// 0.5 gives about 1.41.
float CanvasScaler::scaleFactor(int widthPixels, int heightPixels) const {
  // Neither the logarithm nor the division can take a zero or negative size, so such a screen or
  // reference falls back to one pixel per unit.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || widthPixels <= 0 ||
      heightPixels <= 0)
    return 1;
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float logW = std::log2(static_cast<float>(widthPixels) / referenceResolution.x);
  const float logH = std::log2(static_cast<float>(heightPixels) / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * m);
}

void UiRect::declare(ClassBuilder<UiRect>& c) {
  c.field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("size", &UiRect::size);
}

void TextLabel::declare(ClassBuilder<TextLabel>& c) {
  c.field("text", &TextLabel::text)
      .field("color", &TextLabel::color)
      .field("fontSize", &TextLabel::fontSize)
      .field("align", &TextLabel::align);
  // The colours as drawn, after every mesh effect on the object (a gradient, for one).
  c.state(
      "vertexColors", +[](const TextLabel& label) {
        nlohmann::json colors = nlohmann::json::array();
        // This is the mesh built from fixed glyph boxes, so the state can be read without fonts.
        // It holds four colours per character, newlines excepted, unless an effect changes the
        // number of vertices.
        for (const UiVertex& v : label.buildMesh())
          colors.push_back(FieldTraits<Color32>::dump(v.color));
        return colors;
      });
}

// --- Text ----------------------------------------------------------------------------------------

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that cannot
    // begin a character, such as a stray continuation byte.
    const int extra = lead < 0x80           ? 0
                      : (lead >> 5) == 0x6  ? 1
                      : (lead >> 4) == 0xE  ? 2
                      : (lead >> 3) == 0x1E ? 3
                                            : -1;
    // Keeps the lead byte's payload bits, to which each following byte adds six. For C3 A9 the
    // lead gives 3, and 3 << 6 | 0x29 is 0xE9, "é".
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? lead & 0x1Fu
                  : extra == 2 ? lead & 0x0Fu
                               : lead & 0x07u;
    // The whole sequence must fit in the text before its bytes are read. The test for -1 comes
    // first, as casting it to size_t would give a huge number.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (!ok) {
      // A bad byte becomes one replacement character and just that byte is skipped, so a good
      // character after a broken lead survives: E2 41 decodes to U+FFFD and "A".
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

// What a run without fonts lays out: every glyph a box 0.6 em wide on the baseline.
class FixedGlyphs final : public GlyphSource {
 public:
  // The descent is negative, as it lies below the baseline. At 20 units an em, a glyph box is 12
  // wide and runs from -4 to 16, and lines are 24 apart.
  Line line(float em) const override { return {0.8f * em, -0.2f * em, 1.2f * em}; }
  Glyph glyph(char32_t, float em) const override {
    return {{0, -0.2f * em}, {0.6f * em, 0.8f * em}, 0.6f * em, {0, 0}, {1, 1}};
  }
};

std::uint8_t toByte(float channel) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Lays the text out with y up from the rectangle's lower left corner, four vertices a glyph, then
// lets the mesh effects alter the result. Lines break at newlines only; text wider or taller than
// the rectangle runs past its edges.
std::vector<UiVertex> TextLabel::buildMesh(const GlyphSource& glyphs, Vec2 rectSize) const {
  const std::u32string codepoints = decodeUtf8(text);
  std::vector<std::u32string_view> lines;
  // At least one line is pushed even for empty text, which keeps lines.size() - 1 below from
  // wrapping. On the last line cut is npos and substr shortens the count to what is left. A
  // trailing newline adds an empty line that counts towards the height.
  for (std::size_t start = 0;;) {
    const std::size_t cut = codepoints.find(U'\n', start);
    lines.push_back(std::u32string_view(codepoints).substr(start, cut - start));
    if (cut == std::u32string::npos) break;
    start = cut + 1;
  }
  const GlyphSource::Line metrics = glyphs.line(fontSize);
  // The block of lines is centred vertically: from the first ascent to the last descent.
  const float blockHeight =
      static_cast<float>(lines.size() - 1) * metrics.height + metrics.ascent - metrics.descent;
  // For one line of the fixed glyphs at size 20 in a rectangle 60 high, the block is 20 high and
  // the baseline is 30 + 10 - 16 = 24, so the boxes fill 20 to 40, the middle third.
  float baseline = rectSize.y * 0.5f + blockHeight * 0.5f - metrics.ascent;

  const Color32 c{toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
  std::vector<UiVertex> vertices;
  vertices.reserve(codepoints.size() * 4);
  for (std::u32string_view line : lines) {
    // The width must add up the same advances and kerning as the pen does below, or centred and
    // right-aligned lines would drift from their place.
    float width = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
      width += glyphs.glyph(line[i], fontSize).advance +
               (i ? glyphs.kerning(line[i - 1], line[i], fontSize) : 0);
    float pen = align == TextAlign::Left     ? 0
                : align == TextAlign::Center ? (rectSize.x - width) * 0.5f
                                             : rectSize.x - width;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i) pen += glyphs.kerning(line[i - 1], line[i], fontSize);
      const GlyphSource::Glyph g = glyphs.glyph(line[i], fontSize);
      const float x0 = pen + g.min.x, x1 = pen + g.max.x, y0 = baseline + g.min.y,
                  y1 = baseline + g.max.y;
      // The corners go lower left, upper left, upper right, lower right. Texture v runs downwards,
      // so the upper edge takes uvMin.y.
      vertices.push_back({{x0, y0, 0}, c, {g.uvMin.x, g.uvMax.y}});
      vertices.push_back({{x0, y1, 0}, c, {g.uvMin.x, g.uvMin.y}});
      vertices.push_back({{x1, y1, 0}, c, {g.uvMax.x, g.uvMin.y}});
      vertices.push_back({{x1, y0, 0}, c, {g.uvMax.x, g.uvMax.y}});
      pen += g.advance;
    }
    baseline -= metrics.height;
  }
  // Effects run in component order, each working on what the one before it left.
  for (const auto& component : object().components())
    if (auto* effect = dynamic_cast<MeshEffect*>(component.get()))
      if (effect->isActiveAndEnabled()) effect->modifyMesh(vertices);
  return vertices;
}

// An object without a UiRect is laid out in a rectangle of zero size, so its text is centred
// vertically on the origin.
std::vector<UiVertex> TextLabel::buildMesh() const {
  static const FixedGlyphs kFixed;
  const UiRect* rect = object().getComponent<UiRect>();
  return buildMesh(kFixed, rect ? rect->size : Vec2{});
}

// --- Images, bars
// ---------------------------------------------------------------------------------

void Image::declare(ClassBuilder<Image>& c) {
  c.field("picture", &Image::picture)
      .field("color", &Image::color)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount)
      .field("raycastTarget", &Image::raycastTarget);
}

// Returns the visible part of the rectangle as a convex outline or, for a radial fill, as a fan
// whose first point is the hub. The result is empty when the fill amount is zero or less.
std::vector<Vec2> Image::fillFan(Vec2 min, Vec2 max) const {
  const float amount = fillMethod == FillMethod::None ? 1 : std::clamp(fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return {};
  if (fillMethod != FillMethod::Radial) {
    // The left edge stays put and the right one moves: a rectangle from 0 to 200 at 0.25 ends at
    // 50. FillMethod::None comes here with amount 1 and yields the full rectangle.
    const float right = min.x + (max.x - min.x) * amount;
    return {{min.x, min.y}, {min.x, max.y}, {right, max.y}, {right, min.y}};
  }
  // Clockwise from twelve o'clock: the rim runs from the top middle through the corners that the
  // sweep passes, and ends where the last ray leaves the rectangle.
  constexpr float kTurn = 6.28318530717958647692f;
  const Vec2 centre{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  const float hw = (max.x - min.x) * 0.5f, hh = (max.y - min.y) * 0.5f;
  const float end = amount * kTurn;
  // Angles are measured from straight up, hence atan2 with the half width first. This is the angle
  // to the upper right corner, 45 degrees in a square; the other three follow by symmetry.
  const float corner = std::atan2(hw, hh);
  std::vector<Vec2> fan{centre, {centre.x, max.y}};
  const std::pair<float, Vec2> corners[] = {{corner, {max.x, max.y}},
                                            {kTurn / 2 - corner, {max.x, min.y}},
                                            {kTurn / 2 + corner, {min.x, min.y}},
                                            {kTurn - corner, {min.x, max.y}}};
  // The corners are listed in sweep order, so the rim stays in order too. In a square at 0.25 the
  // sweep ends at 90 degrees: only the upper right corner is passed, and the last point is the
  // middle of the right side.
  for (const auto& [angle, point] : corners)
    if (angle < end) fan.push_back(point);
  const float dx = std::sin(end), dy = std::cos(end);
  // The ray leaves through whichever side it meets first, hence the smaller distance. A ray almost
  // parallel to a pair of sides gets a huge distance for them, which avoids dividing by nearly
  // zero.
  const float reach = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                               std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
  fan.push_back({centre.x + dx * reach, centre.y + dy * reach});
  return fan;
}

void ProgressBar::declare(ClassBuilder<ProgressBar>& c) {
  c.field("fill", &ProgressBar::fill).field("value", &ProgressBar::value);
}

// Writes the bar's value into the image it points to, replacing any fill amount set there
// directly; without an image it does nothing.
void ProgressBar::applyValue() const {
  Image* image = fill.get();
  if (!image) return;
  // fillFan ignores the amount under None, so the bar would always look full. A method that is
  // already set, such as radial, is kept.
  if (image->fillMethod == FillMethod::None) image->fillMethod = FillMethod::Horizontal;
  image->fillAmount = std::clamp(value, 0.0f, 1.0f);
}

void Button::declare(ClassBuilder<Button>& c) {
  c.field("onClick", &Button::onClick)
      .field("onPress", &Button::onPress)
      .field("onRelease", &Button::onRelease)
      .field("interactable", &Button::interactable);
}

void Material::declare(ClassBuilder<Material>& c) {
  c.state(
      "floats", +[](const Material& m) {
        nlohmann::json floats = nlohmann::json::object();
        for (const auto& [name, value] : m.floats_) floats[name] = value;
        return floats;
      });
}

// Replaces the value in place when the name is known, so each name occurs once and the order of
// first setting is kept.
void Material::setFloat(const std::string& name, float value) {
  for (auto& [key, v] : floats_)
    if (key == name) {
      v = value;
      return;
    }
  floats_.emplace_back(name, value);
}

float Material::getFloat(const std::string& name) const {
  for (const auto& [key, v] : floats_)
    if (key == name) return v;
  // A float that was never set reads as 0, the same as one set to 0.
  return 0;
}

void BackgroundBlur::declare(ClassBuilder<BackgroundBlur>& c) {
  c.field("material", &BackgroundBlur::material).field("color", &BackgroundBlur::color);
}

// No material, no "_Size" on it or a negative one all give a radius of 0.
float BackgroundBlur::radiusPixels() const {
  const Material* m = material.get();
  return m ? std::max(0.0f, m->getFloat("_Size")) : 0.0f;
}

// --- Layout
// ---------------------------------------------------------------------------------------

bool UiNode::contains(Vec2 pixel) const {
  // The pixel is taken back into the node's own units, where the box is upright, so turned and
  // scaled nodes need no special case. Points on the edge count as inside.
  const Vec2 local = toPixels.inverse().apply(pixel);
  return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
}

namespace {

struct CanvasRoot {
  GameObject* object;
  const Canvas* canvas;
};

// Collects the outermost live canvases in hierarchy order. A disabled canvas does not end the
// search, so live canvases below it become roots of their own.
void findCanvases(GameObject& object, std::vector<CanvasRoot>& out) {
  if (!object.activeInHierarchy()) return;
  if (auto* canvas = object.getComponent<Canvas>(); canvas && canvas->isActiveAndEnabled()) {
    out.push_back({&object, canvas});
    return;  // a canvas inside a canvas is one of its nodes
  }
  for (GameObject* child : object.children()) findCanvases(*child, out);
}

}  // namespace

// Builds nodes_ in paint order: canvas by canvas, each parent before its children and siblings in
// their own order. hitTest depends on this, since it walks the list backwards to meet the topmost
// node first.
UiLayout::UiLayout(const Scene& scene, ScreenSize screen) {
  std::vector<CanvasRoot> canvases;
  for (GameObject* root : scene.roots()) findCanvases(*root, canvases);
  // World-space canvases come first whatever their sortingOrder, so screen canvases lie over them.
  // The sort is stable to keep canvases of equal order in hierarchy order.
  std::stable_sort(canvases.begin(), canvases.end(), [](const CanvasRoot& l, const CanvasRoot& r) {
    if (l.canvas->worldSpace != r.canvas->worldSpace) return l.canvas->worldSpace;
    return l.canvas->sortingOrder < r.canvas->sortingOrder;
  });
  const Camera* camera = findCamera(scene);
  for (const CanvasRoot& c : canvases) {
    const std::optional<UiNode> node = canvasNode(*c.object, screen, camera);
    // A world-space canvas has no place without a camera; its whole branch is left out.
    if (!node) continue;
    nodes_.push_back(*node);
    addChildren(*node);
  }
}

std::optional<UiNode> UiLayout::canvasNode(GameObject& root, ScreenSize screen,
                                           const Camera* camera) {
  UiNode node{&root, {}, {}, {}};
  if (root.require<Canvas>().worldSpace) {
    if (!camera) return std::nullopt;
    // The box is set around the pivot, which is the node's origin: size (4, 2) with a centred
    // pivot gives (-2, -1) to (2, 1). Without a UiRect the box is empty, but the children are
    // still placed.
    if (const UiRect* rect = root.getComponent<UiRect>()) {
      node.min = {-rect->pivot.x * rect->size.x, -rect->pivot.y * rect->size.y};
      node.max = node.min + rect->size;
    }
    // Read from right to left: canvas units to world units, then world units to pixels.
    node.toPixels = camera->worldToPixels(screen.width, screen.height) * nodeToWorld(root);
  } else {
    // The canvas fills the screen, centred, at the scaler's canvas units per pixel.
    const auto* scaler = root.getComponent<CanvasScaler>();
    const float scale = scaler && scaler->isActiveAndEnabled()
                            ? scaler->scaleFactor(screen.width, screen.height)
                            : 1.0f;
    // Dividing by the scale here and multiplying by it in toPixels makes the box cover the screen
    // exactly. On 1280 × 720 at scale 2 the half size is (320, 180), and that corner maps to pixel
    // (1280, 0), the top right.
    const Vec2 half{static_cast<float>(screen.width) * 0.5f / scale,
                    static_cast<float>(screen.height) * 0.5f / scale};
    node.min = {-half.x, -half.y};
    node.max = half;
    node.toPixels = {scale,
                     0,
                     0,
                     -scale,
                     static_cast<float>(screen.width) * 0.5f,
                     static_cast<float>(screen.height) * 0.5f};
  }
  return node;
}

// Places a child in its parent's box. Without a UiRect it takes over the parent's box limits,
// moved by its local position, so rectangles further down still have something to anchor to.
UiNode UiLayout::childNode(const UiNode& parent, GameObject& child) {
  const Vec3 p = child.localPosition();
  UiNode node{&child, parent.min, parent.max, {}};
  Vec2 pivotAt{p.x, p.y};
  if (const UiRect* rect = child.getComponent<UiRect>()) {
    const Vec2 span = parent.size();
    const Vec2 lo{parent.min.x + span.x * rect->anchorMin.x,
                  parent.min.y + span.y * rect->anchorMin.y};
    const Vec2 hi{parent.min.x + span.x * rect->anchorMax.x,
                  parent.min.y + span.y * rect->anchorMax.y};
    // The size is added to the span between the anchors. With both anchors at one point it is the
    // size itself; stretched over a parent 200 wide, a size of -20 gives 180.
    const Vec2 size{rect->size.x + (hi.x - lo.x), rect->size.y + (hi.y - lo.y)};
    // The local position is an offset from the pivot's point within the anchor span. With a span
    // from -100 to 100, pivot 0 and position 10, the pivot lands at -90.
    pivotAt =
        pivotAt + Vec2{lo.x + (hi.x - lo.x) * rect->pivot.x, lo.y + (hi.y - lo.y) * rect->pivot.y};
    // With the box held around its pivot at the origin, the rotation and scale below turn about
    // the pivot.
    node.min = {-rect->pivot.x * size.x, -rect->pivot.y * size.y};
    node.max = node.min + size;
  }
  const Vec3 s = child.localScale();
  // Applied from right to left: scale and turn about the pivot, move to its place in the parent,
  // then the parent's own map. In another order the node would swing about the parent's origin.
  node.toPixels = parent.toPixels * Affine2::translation(pivotAt) *
                  Affine2::rotationScale(child.localEulerAngles().z, {s.x, s.y});
  return node;
}

void UiLayout::addChildren(const UiNode& parentInList) {
  // A copy: adding the children grows nodes_, which would leave a reference into it dangling.
  const UiNode parent = parentInList;
  for (GameObject* child : parent.object->children()) {
    if (!child->activeInHierarchy()) continue;
    // An index stays good when nodes_ grows. The call below may still be given a reference into
    // the list, because addChildren copies it before pushing anything.
    const std::size_t at = nodes_.size();
    nodes_.push_back(childNode(parent, *child));
    addChildren(nodes_[at]);
  }
}

// Lays out one object without building the whole list. It goes through the same canvasNode and
// childNode steps as the constructor, so both give the same placement. The result is empty for an
// inactive object, for one under no live canvas, and for a world-space canvas without a camera.
std::optional<UiNode> UiLayout::place(const GameObject& object, ScreenSize screen) {
  if (!object.activeInHierarchy()) return std::nullopt;
  std::vector<GameObject*> branch;  // from the object up to the top of its hierarchy
  for (GameObject* at = const_cast<GameObject*>(&object); at; at = at->parent())
    branch.push_back(at);
  // The outermost live canvas holds the branch; canvases inside it are plain nodes.
  auto root = branch.rbegin();
  // The branch runs from the object upwards, so walking it in reverse meets the outermost canvas
  // first, as findCanvases does.
  for (; root != branch.rend(); ++root)
    if (const auto* canvas = (*root)->getComponent<Canvas>();
        canvas && canvas->isActiveAndEnabled())
      break;
  if (root == branch.rend()) return std::nullopt;
  std::optional<UiNode> node = canvasNode(**root, screen, findCamera(object.scene()));
  // Carries on from the canvas down to the object, each node placed in the one before; when the
  // object is the canvas itself the loop does not run.
  for (auto it = std::next(root); node && it != branch.rend(); ++it) node = childNode(*node, **it);
  return node;
}

// The pointer leads into this layout's own list and must not outlive it. Objects that were
// inactive or under no placed canvas give nullptr.
const UiNode* UiLayout::find(const GameObject& object) const {
  for (const UiNode& node : nodes_)
    if (node.object == &object) return &node;
  return nullptr;
}

// Returns the button that a press at this pixel goes to, or nullptr when nothing takes it or
// something swallows it.
Button* UiLayout::hitTest(Vec2 pixel) const {
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    GameObject& object = *it->object;
    auto* button = object.getComponent<Button>();
    const bool liveButton = button && button->isActiveAndEnabled();
    const auto* image = object.getComponent<Image>();
    const bool shield = image && image->raycastTarget && image->isActiveAndEnabled();
    // Nodes that are neither a live button nor a shield, such as plain labels, let the press
    // through to what lies beneath.
    if (!liveButton && !shield) continue;
    if (!it->contains(pixel)) continue;
    // A button takes presses over its whole box, with or without an image.
    if (liveButton && button->interactable) return button;
    // A button that is not interactable and has no shielding image does not stop the press; the
    // search goes on to the nodes beneath. With such an image it goes on to look for an owner
    // above itself, where the nearest live button decides even if it is not interactable.
    if (!shield) continue;
    // A shield hands the press to the control it belongs to, or swallows it.
    for (GameObject* up = object.parent(); up; up = up->parent())
      if (auto* owner = up->getComponent<Button>(); owner && owner->isActiveAndEnabled())
        return owner->interactable ? owner : nullptr;
    // A shield with no live button above it, such as a panel's backdrop, keeps the press from the
    // controls it covers.
    return nullptr;
  }
  return nullptr;
}

IRONWAKE_COMPONENT(Canvas)
IRONWAKE_COMPONENT(CanvasScaler)
IRONWAKE_COMPONENT(UiRect)
IRONWAKE_COMPONENT(TextLabel)
IRONWAKE_COMPONENT(Image)
IRONWAKE_COMPONENT(ProgressBar)
IRONWAKE_COMPONENT(Button)
IRONWAKE_COMPONENT(Material)
IRONWAKE_COMPONENT(BackgroundBlur)

}  // namespace engine
