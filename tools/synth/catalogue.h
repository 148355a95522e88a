#pragma once
// The catalogue: every sound the game ships, by file name.
#include <span>
#include <string_view>

#include "synth/samples.h"

namespace synth {

/// One sound: the file it is written to and the recipe that makes it.
struct Recipe {
  std::string_view fileName;
  Samples (*make)();
  /// Music and ambience, which the game plays on repeat: their end must flow into their start.
  bool loops;
};

/// Every sound, in a fixed order. The table is constant and lives for the whole program.
std::span<const Recipe> catalogue();

}  // namespace synth
