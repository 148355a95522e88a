#pragma once
// How deep a JSON text nests, found without parsing it: the readers of scene data, animations and
// saves refuse a text deeper than they can take before anything walks it recursively.
#include <cstddef>
#include <string_view>

namespace engine {

/// Far beyond any file the game writes or ships (a scene nests objects some ten levels deep, two
/// JSON levels each), and far within what recursive code on the main thread's stack can take.
inline constexpr std::size_t kMostJsonNesting = 256;

/// The deepest nesting of arrays and objects in `text` (0 for a plain value), counting only
/// brackets outside strings. Linear; for any text, valid JSON or not.
std::size_t jsonNesting(std::string_view text);

}  // namespace engine
