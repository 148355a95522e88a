/*
 * Holds on to the runtime; step and clear do nothing.
 */
#include "engine/physics.h"

namespace engine {

Physics::Physics(Runtime& runtime) : runtime_(runtime) {}
Physics::~Physics() = default;
void Physics::step(float) {}
void Physics::clear() {}

}  // namespace engine
