/*
 * Scans the text once, tracking open brackets and whether it is inside a string, and keeps the
 * greatest depth seen.
 */
#include "engine/json_depth.h"

#include <algorithm>

namespace engine {

std::size_t jsonNesting(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A closer at depth 0 is ignored, so the unsigned count cannot wrap: "]][" gives 1.
      --depth;
    }
  }
  return deepest;
}

}  // namespace engine
