#include "engine/visibility.h"

namespace engine {

void Visibility::update() { (void)runtime_; }

}  // namespace engine
