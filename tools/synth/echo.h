#pragma once
// Echo: repeats of a sound, each darker and quieter, as off a distant hull or the seabed.
#include <cstddef>
#include <vector>

#include "synth/filter.h"

namespace synth {

/// A feedback delay at kSampleRate whose repeats lose their highs above `toneHertz`.
class Echo {
 public:
  /// `feedback` in [0, 1) is how much of each repeat comes back again; `wet` scales the repeats
  /// added to the input.
  Echo(double delaySeconds, double feedback, double wet, double toneHertz);

  /// The input plus its echoes so far.
  float process(float input);

 private:
  std::vector<float> delay_;
  std::size_t position_ = 0;
  double feedback_;
  double wet_;
  OnePole tone_;
};

}  // namespace synth
