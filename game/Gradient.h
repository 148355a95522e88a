#pragma once
// Gradient: recolours a UI graphic's vertices from `bottomColor` at its lowest vertex to
// `topColor` at its highest, by height. The graphic's own colour is discarded, alpha included.
#include <vector>

#include "engine/math.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class Gradient : public engine::MeshEffect {
 public:
  static void declare(engine::ClassBuilder<Gradient>& c);

  /// Rewrites the colour of every vertex; positions and texture coordinates stay. Leaves the mesh
  /// alone while the effect is not active, and when it has no vertices. A flat mesh (every vertex
  /// at one height) takes `bottomColor` throughout.
  void modifyMesh(std::vector<engine::UiVertex>& vertices) override;

  engine::Color32 topColor{255, 255, 255, 255};
  engine::Color32 bottomColor{0, 0, 0, 255};
};

}  // namespace game
