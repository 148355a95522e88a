#pragma once
// The UI toolkit's data: canvases and scalers, UI rectangles, text labels, images, progress bars,
// buttons and mesh effects. Layout and drawing are done by the renderer; all of it also runs
// headless, so that game logic and tests see the same values.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/sprite.h"

namespace engine {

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
/// canvas units. The node's local position is the offset of the pivot from the anchor point.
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

enum class TextAlign : std::uint8_t { Left, Center, Right };

/// UTF-8 text in a font at a size (canvas units), coloured, aligned within its UiRect.
class TextLabel : public Component {
 public:
  static void declare(ClassBuilder<TextLabel>& c);
  std::string text;
  Color color;
  float fontSize = 32;
  TextAlign align = TextAlign::Center;
  /// Builds the glyph quads (4 vertices per glyph, in order) and hands them to every enabled
  /// MeshEffect on the object. Without fonts (headless) the quads come from a fixed advance.
  std::vector<UiVertex> buildMesh() const;
};

enum class FillMethod : std::uint8_t { None, Horizontal, Radial };

/// A picture in a UiRect, optionally filled only part of the way (gauges, bars).
class Image : public Component {
 public:
  static void declare(ClassBuilder<Image>& c);
  std::string picture;
  Color color;
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  ///< 0..1
};

/// A bar whose value runs from 0 to 1; its fill is the Image on `fill`.
class ProgressBar : public Component {
 public:
  static void declare(ClassBuilder<ProgressBar>& c);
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
  /// Calls the operation; does nothing when the binding is empty or its target is gone.
  void call() const;
  bool empty() const { return method.empty(); }
};

/// A control. A tap calls `onClick`; a held control also calls `onPress` when a finger (or the
/// mouse) goes down on it and `onRelease` when that finger lifts or slides off.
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
  float getFloat(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, float>> floats_;
};

}  // namespace engine
