#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"

namespace engine {

template <>
struct FieldTraits<TextAlign> : PlainFieldTraits<TextAlign> {
  static void load(const nlohmann::json& v, TextAlign& out, LoadContext&) {
    if (v == "left") out = TextAlign::Left;
    else if (v == "center") out = TextAlign::Center;
    else if (v == "right") out = TextAlign::Right;
    else fields::fail("expected \"left\", \"center\" or \"right\", got " + fields::describe(v));
  }
  static nlohmann::json dump(TextAlign v) {
    return v == TextAlign::Left ? "left" : v == TextAlign::Center ? "center" : "right";
  }
};

template <>
struct FieldTraits<FillMethod> : PlainFieldTraits<FillMethod> {
  static void load(const nlohmann::json& v, FillMethod& out, LoadContext&) {
    if (v == "none") out = FillMethod::None;
    else if (v == "horizontal") out = FillMethod::Horizontal;
    else if (v == "radial") out = FillMethod::Radial;
    else fields::fail("expected \"none\", \"horizontal\" or \"radial\", got " + fields::describe(v));
  }
  static nlohmann::json dump(FillMethod v) {
    return v == FillMethod::None ? "none" : v == FillMethod::Horizontal ? "horizontal" : "radial";
  }
};

template <>
struct FieldTraits<OperationBinding> {
  static void load(const nlohmann::json& v, OperationBinding& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = {};
      return;
    }
    if (!v.is_object()) fields::fail("expected {\"target\", \"component\", \"method\"}, got " + fields::describe(v));
    for (const char* key : {"target", "component", "method"})
      if (!v.contains(key) || !v[key].is_string()) fields::fail(std::string("binding needs a string \"") + key + "\"");
    out.target = fields::loadRef(v["target"], ctx);
    out.component = v["component"].get<std::string>();
    out.method = v["method"].get<std::string>();
    const ClassInfo* info = ComponentRegistry::instance().find(out.component);
    if (!info) fields::fail("unknown component \"" + out.component + "\"");
    const MethodInfo* method = info->method(out.method);
    if (!method) fields::fail(out.component + " has no operation \"" + out.method + "\"");
    out.arg = std::monostate{};
    if (auto it = v.find("arg"); it != v.end()) {
      const nlohmann::json& a = *it;
      if (a.is_boolean()) out.arg = a.get<bool>();
      else if (a.is_number_integer()) out.arg = a.get<int>();
      else if (a.is_number()) out.arg = fields::loadFloat(a);
      else if (a.is_string()) out.arg = a.get<std::string>();
      else if (a.is_object() && a.contains("object")) out.arg = fields::loadRef(a["object"], ctx);
      else fields::fail("unsupported argument " + fields::describe(a));
    }
    if (!coerceArgument(method->arg, out.arg))
      fields::fail("argument does not fit " + out.component + "." + out.method);
    if (out.target && !out.target->isTemplate() && !findOn(*out.target.get(), out.component))
      fields::fail("object \"" + out.target->path() + "\" has no " + out.component + " component");
  }
  static nlohmann::json dump(const OperationBinding& b) {
    if (b.empty()) return nullptr;
    return {{"target", fields::dumpRef(b.target)}, {"component", b.component}, {"method", b.method}};
  }
  static void copy(const OperationBinding& from, OperationBinding& to, const CloneMap& map) {
    to = from;
    to.target = map.map(from.target);
    if (const ObjectRef* ref = std::get_if<ObjectRef>(&from.arg)) to.arg = map.map(*ref);
  }
  static Component* findOn(const GameObject& object, const std::string& typeName) {
    for (const auto& c : object.components())
      if (c->typeName() == typeName) return c.get();
    return nullptr;
  }
};

void OperationBinding::call() const {
  GameObject* object = target.get();
  if (!object || method.empty()) return;
  Component* c = FieldTraits<OperationBinding>::findOn(*object, component);
  if (!c) return;
  if (const MethodInfo* m = c->classInfo().method(method)) m->call(*c, arg);
}

void Canvas::declare(ClassBuilder<Canvas>& c) {
  c.field("worldSpace", &Canvas::worldSpace).field("sortingOrder", &Canvas::sortingOrder);
}

void CanvasScaler::declare(ClassBuilder<CanvasScaler>& c) {
  c.field("referenceResolution", &CanvasScaler::referenceResolution)
      .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

float CanvasScaler::scaleFactor(int widthPixels, int heightPixels) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || widthPixels <= 0 || heightPixels <= 0) return 1;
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
}

std::vector<UiVertex> TextLabel::buildMesh() const {
  // One quad per code point, advancing by 0.6 em: the renderer replaces this with real glyph
  // metrics, but the vertex order (4 per glyph) and the effect hand-off are the same.
  std::vector<UiVertex> vertices;
  const Color32 c{static_cast<std::uint8_t>(color.r * 255), static_cast<std::uint8_t>(color.g * 255),
                  static_cast<std::uint8_t>(color.b * 255), static_cast<std::uint8_t>(color.a * 255)};
  float x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // UTF-8 continuation
    const float w = fontSize * 0.6f, h = fontSize;
    vertices.push_back({{x, 0, 0}, c, {0, 1}});
    vertices.push_back({{x, h, 0}, c, {0, 0}});
    vertices.push_back({{x + w, h, 0}, c, {1, 0}});
    vertices.push_back({{x + w, 0, 0}, c, {1, 1}});
    x += w;
  }
  for (const auto& component : object().components())
    if (auto* effect = dynamic_cast<MeshEffect*>(component.get()))
      if (effect->isActiveAndEnabled()) effect->modifyMesh(vertices);
  return vertices;
}

void Image::declare(ClassBuilder<Image>& c) {
  c.field("picture", &Image::picture)
      .field("color", &Image::color)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount);
}

void ProgressBar::declare(ClassBuilder<ProgressBar>& c) {
  c.field("fill", &ProgressBar::fill).field("value", &ProgressBar::value);
}

void Button::declare(ClassBuilder<Button>& c) {
  c.field("onClick", &Button::onClick)
      .field("onPress", &Button::onPress)
      .field("onRelease", &Button::onRelease)
      .field("interactable", &Button::interactable);
}

void Material::declare(ClassBuilder<Material>&) {}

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
  return 0;
}

IRONWAKE_COMPONENT(Canvas)
IRONWAKE_COMPONENT(CanvasScaler)
IRONWAKE_COMPONENT(UiRect)
IRONWAKE_COMPONENT(TextLabel)
IRONWAKE_COMPONENT(Image)
IRONWAKE_COMPONENT(ProgressBar)
IRONWAKE_COMPONENT(Button)
IRONWAKE_COMPONENT(Material)

}  // namespace engine
