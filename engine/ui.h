#pragma once
// The UI toolkit: canvases and scalers, UI rectangles, text labels, images, progress bars,
// buttons, mesh effects and the background blur, and the layout that places them on a screen.
// Drawing is the SDL backend's; layout, text meshes and hit testing are plain data and run
// headless, so that game logic and tests see the same values.
//
//   Canvas, CanvasScaler, UiRect        where things go
//   GlyphSource, TextLabel, MeshEffect  text as a mesh of glyph quads
//   Image, ProgressBar                  pictures and fills
//   OperationBinding, Button            controls bound to operations in scene data
//   Material, BackgroundBlur            the blurred layer behind panels
//   UiNode, UiLayout                    every node's rectangle on screen, in draw order
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/screen.h"
#include "engine/sprite.h"

namespace engine {

class Scene;

/// The root of a UI tree: screen space (pixels, scaled by its CanvasScaler) or world space
/// (the node's world placement, one unit per world unit times the node's scale).
class Canvas : public Component {
 public:
  static void declare(ClassBuilder<Canvas>& c);
  bool worldSpace = false;
  int sortingOrder = 0;
};

/// Scales a screen-space canvas from a reference resolution: match 0 fits the width, 1 the height,
/// values between blend the two (in log space).
class CanvasScaler : public Component {
 public:
  static void declare(ClassBuilder<CanvasScaler>& c);
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0;
  /// Canvas units to pixels for a screen of the given size.
  float scaleFactor(int widthPixels, int heightPixels) const;
};

/// A UI rectangle: anchors (0..1 of the parent rectangle), pivot (0..1 of itself) and size in
/// canvas units. The node's local position (x, y) is the offset of the pivot from the anchor
/// point; its rotation about z and its scale turn and stretch the rectangle about the pivot.
/// Along an axis whose two anchors differ the rectangle spans the anchors' stretch plus `size`
/// (so size 0 fills it exactly). A node under a canvas without a UiRect keeps its parent's
/// rectangle, moved by its local position.
class UiRect : public Component {
 public:
  static void declare(ClassBuilder<UiRect>& c);
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
};

/// One vertex of a UI graphic's mesh, as a mesh effect sees it.
struct UiVertex {
  Vec3 position;  ///< canvas units, relative to the graphic's rectangle
  Color32 color;
  Vec2 uv;
};

/// A component that rewrites the mesh of the graphic on its object before it is drawn.
class MeshEffect : public Component {
 public:
  /// Called whenever the graphic rebuilds its mesh.
  virtual void modifyMesh(std::vector<UiVertex>& vertices) = 0;
};

/// Glyph metrics for laying out text, in canvas units for a font size in canvas units (the em).
/// The SDL backend answers from its glyph atlas; without fonts a fixed advance stands in.
class GlyphSource {
 public:
  /// The vertical metrics of one line; descent is at or below 0.
  struct Line {
    float ascent = 0, descent = 0, height = 0;
  };
  /// One glyph's quad relative to the pen on the baseline (y up), its advance, and the corners
  /// of its picture in the atlas (uvMin top left, uvMax bottom right).
  struct Glyph {
    Vec2 min, max;
    float advance = 0;
    Vec2 uvMin, uvMax;
  };
  virtual ~GlyphSource() = default;
  virtual Line line(float fontSize) const = 0;
  virtual Glyph glyph(char32_t codepoint, float fontSize) const = 0;
  /// Extra advance between two neighbours.
  virtual float kerning(char32_t /*left*/, char32_t /*right*/, float /*fontSize*/) const {
    return 0;
  }
};

/// The UTF-8 text's code points; bad bytes read as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

enum class TextAlign : std::uint8_t { Left, Center, Right };

/// UTF-8 text in a font at a size (canvas units, the em), coloured, aligned left, centred or
/// right within its UiRect and centred vertically; "\n" starts a new line.
class TextLabel : public Component {
 public:
  static void declare(ClassBuilder<TextLabel>& c);
  std::string text;
  Color color;
  float fontSize = 32;
  TextAlign align = TextAlign::Center;
  /// Builds the glyph quads of the text laid out in a rectangle of `rectSize` canvas units:
  /// 4 vertices per code point (line breaks excepted) in text order, each quad bottom left, top
  /// left, top right, bottom right; positions from the rectangle's bottom-left corner, y up;
  /// colours the label's. Then hands them to every enabled MeshEffect on the object, in order.
  std::vector<UiVertex> buildMesh(const GlyphSource& glyphs, Vec2 rectSize) const;
  /// The same with the fixed-advance metrics (0.6 em) and the UiRect's size, as headless runs
  /// without fonts see the text.
  std::vector<UiVertex> buildMesh() const;
};

enum class FillMethod : std::uint8_t { None, Horizontal, Radial };

/// A picture ("art/ui/panel.svg") stretched over its UiRect and tinted, optionally filled only
/// part of the way: Horizontal from the left, Radial clockwise from the top (gauges, bars).
/// No picture draws the rectangle in the colour.
class Image : public Component {
 public:
  static void declare(ClassBuilder<Image>& c);
  std::string picture;
  Color color;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  ///< 0..1
  /// When set, a press on the image goes no further down: it reaches the Button on the image's
  /// object or above it, or nothing (panels and covers that shield the controls beneath).
  bool raycastTarget = false;
  /// The filled part of the rectangle `min`..`max` as a triangle fan: the hub first, then the
  /// rim in order. Empty when nothing shows.
  std::vector<Vec2> fillFan(Vec2 min, Vec2 max) const;
};

/// A bar whose value runs from 0 to 1; its fill is the Image on `fill`, whose fill amount follows
/// the value (horizontally, unless the image names another fill method).
class ProgressBar : public Component {
 public:
  static void declare(ClassBuilder<ProgressBar>& c);
  void update() override { applyValue(); }
  /// Copies the value into the fill image; the renderer calls it too, so a value set late in a
  /// frame shows in the same frame.
  void applyValue() const;
  Ref<Image> fill;
  float value = 0;
};

/// An operation of a component named in scene data, with its argument:
/// {"target": "Hud", "component": "CanvaScr", "method": "OnArrDisRight", "arg": true}
/// ("arg" may be absent, a bool, a whole number, a number, a string or {"object": PATH}).
struct OperationBinding {
  ObjectRef target;
  std::string component;
  std::string method;
  MethodArg arg;
  /// The class and the operation, looked up once (at load, or at the first call of a binding
  /// made in code) rather than by name at every press.
  mutable const ClassInfo* classInfo = nullptr;
  mutable const MethodInfo* methodInfo = nullptr;

  /// Calls the operation; does nothing when the binding is empty or its target is gone.
  void call() const;
  /// Whether the target component is there, live and started: what a player's input waits for,
  /// so that no key or tap reaches a component before its start has run.
  bool ready() const;
  bool empty() const { return method.empty(); }

 private:
  /// The target's component of the bound class, or nullptr.
  Component* targetComponent() const;
};

template <class T>
struct FieldTraits;

/// Bindings in scene data; defined in ui.cpp so that every component with a binding shares it.
template <>
struct FieldTraits<OperationBinding> {
  static std::string kind() { return "binding {\"target\", \"component\", \"method\", \"arg\"}"; }
  static void load(const nlohmann::json& v, OperationBinding& out, LoadContext& ctx);
  static nlohmann::json dump(const OperationBinding& b);
  static void copy(const OperationBinding& from, OperationBinding& to, const CloneMap& map);
};

/// A control. A finger (or the mouse) going down on it calls `onPress` and then `onClick` at
/// once (a fire button answers on the touch, not on the lift); `onRelease` follows when that
/// finger lifts, wherever, or slides off the control. Each finger holds its own control.
class Button : public Component {
 public:
  static void declare(ClassBuilder<Button>& c);
  OperationBinding onClick;
  OperationBinding onPress;
  OperationBinding onRelease;
  bool interactable = true;
};

/// Material parameters shared by whatever draws with it (the background blur's "_Size").
class Material : public Component {
 public:
  static void declare(ClassBuilder<Material>& c);
  void setFloat(const std::string& name, float value);
  /// The value set for `name`, or 0.
  float getFloat(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, float>> floats_;
};

/// A full-screen layer, drawn at its place in its canvas, that shows everything drawn before it
/// blurred, tinted by `color` (its alpha lets the sharp picture through). The blur radius in
/// pixels is the material's "_Size"; no material, or a size below 1, draws only the tint.
class BackgroundBlur : public Component {
 public:
  static void declare(ClassBuilder<BackgroundBlur>& c);
  Ref<Material> material;
  Color color;
  /// The blur radius in pixels.
  float radiusPixels() const;
};

/// One laid-out UI node: its rectangle in its own units (the pivot at the origin, y up) and the
/// map from those units to screen pixels (origin top left, y down).
struct UiNode {
  GameObject* object = nullptr;  ///< valid for the frame the layout was made in
  Vec2 min, max;
  Affine2 toPixels;
  Vec2 size() const { return max - min; }
  /// Whether the screen point lies on the rectangle.
  bool contains(Vec2 pixel) const;
};

/// Every active node of every live canvas laid out for one screen, in draw order: world-space
/// canvases, then screen-space ones, each by sortingOrder, then scene order; within a canvas,
/// parents before children. A screen-space canvas covers the screen at its CanvasScaler's scale;
/// a world-space one sits at its node (its UiRect gives its size) and is seen through the camera.
/// Rebuild it whenever the scene may have changed; it holds raw object pointers.
class UiLayout {
 public:
  UiLayout(const Scene& scene, ScreenSize screen);
  const std::vector<UiNode>& nodes() const { return nodes_; }
  /// The node of `object`, or nullptr when it is not laid out.
  const UiNode* find(const GameObject& object) const;
  /// The node of `object` alone, laid out along its own branch only (a held control followed
  /// by a moving finger), or nothing when it is not laid out (inactive, outside any canvas).
  static std::optional<UiNode> place(const GameObject& object, ScreenSize screen);
  /// The control a press at `pixel` reaches: the topmost (last drawn) live, interactable Button
  /// whose rectangle holds the point, unless an Image with raycastTarget above it takes the press.
  Button* hitTest(Vec2 pixel) const;

 private:
  static std::optional<UiNode> canvasNode(GameObject& root, ScreenSize screen,
                                          const Camera* camera);
  static UiNode childNode(const UiNode& parent, GameObject& child);
  void addChildren(const UiNode& parent);
  std::vector<UiNode> nodes_;
};

}  // namespace engine
