#pragma once
// Inside the node: its placement as one affine map, for the engine sources that place many
// points of one node (renderer bounds, the renderer's map) and should work it out only once.
#include <cmath>

#include "engine/math.h"

namespace engine {

class GameObject;

/// A node's 2D placement: scale, then rotation about z, then offset; z is a plain depth.
struct NodeAffine {
  float a = 1, b = 0, c = 0, d = 1;  // x' = a x + c y + tx ; y' = b x + d y + ty
  float tx = 0, ty = 0;
  float z = 0, zScale = 1;

  static NodeAffine of(Vec3 position, float degrees, Vec3 scale) {
    const float r = degrees * kDegreesToRadians;
    // Most nodes are not turned: their sine is the zero itself, sign and all, and their cosine 1.
    if (r == 0) return turned(position, 1, r, scale);
    return turned(position, std::cos(r), std::sin(r), scale);
  }
  /// The same from the cosine and sine of the turn, for callers that need them too.
  static NodeAffine turned(Vec3 position, float cs, float sn, Vec3 scale) {
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y,
            position.x,   position.y,   position.z,    scale.z};
  }
  NodeAffine then(const NodeAffine& local) const {  // this ∘ local
    return {a * local.a + c * local.b,
            b * local.a + d * local.b,
            a * local.c + c * local.d,
            b * local.c + d * local.d,
            a * local.tx + c * local.ty + tx,
            b * local.tx + d * local.ty + ty,
            z + zScale * local.z,
            zScale * local.zScale};
  }
  Vec3 apply(Vec3 p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, z + zScale * p.z};
  }
  Vec3 applyInverse(Vec3 p) const {
    const float det = a * d - b * c;
    if (det == 0 || zScale == 0) return {};
    const float x = p.x - tx, y = p.y - ty;
    return {(d * x - c * y) / det, (-b * x + a * y) / det, (p.z - z) / zScale};
  }
};

/// The map from `node`'s local units to world units through its ancestors:
/// node.transformPoint(p) is worldAffineOf(node).apply(p), bit for bit.
NodeAffine worldAffineOf(const GameObject& node);

}  // namespace engine
