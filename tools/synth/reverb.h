#pragma once
// Reverb: the sense of a space around a sound, from a hull's steel box to open water.
#include <cstddef>
#include <vector>

namespace synth {

/// How a room sounds. All three in [0, 1].
struct Room {
  double size;     ///< How long the tail rings: 0 is a cupboard, 1 a cathedral.
  double damping;  ///< How fast the highs die in the tail: soft walls, or water, are high.
  double wet;      ///< How much of the tail is added to the untouched sound.
};

/// A mono Schroeder reverb in the Freeverb layout: parallel damped combs into series all-passes,
/// tuned for kSampleRate.
class Reverb {
 public:
  explicit Reverb(const Room& room);

  /// The input plus its share of the room's tail.
  float process(float input);

 private:
  struct Comb {
    std::vector<float> delay;
    std::size_t position = 0;
    double damped = 0.0;
  };
  struct AllPass {
    std::vector<float> delay;
    std::size_t position = 0;
  };

  std::vector<Comb> combs_;
  std::vector<AllPass> allPasses_;
  double feedback_;
  double damping_;
  double wet_;
};

}  // namespace synth
