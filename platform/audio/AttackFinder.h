#pragma once
// Finds the attacks of a loop held in memory: where a drum hit begins, and how loud the loop is
// just before it against the hit itself. The time-pitch stage plays each attack untouched.
#include <cstdint>
#include <vector>

#include "SampleAllocator.h"

namespace audio {

/// One attack of a loop.
struct Attack {
  std::int64_t frame = 0;  ///< first frame of the hit
  float before = 0;        ///< level of the 20 ms before the hit against its first 10 ms (0 to 1)
};

class AttackFinder {
 public:
  /// Attacks of the loop made of `left` and `right` at `sampleRate`, in order; the loop is taken
  /// as periodic, so a hit on its first frame is found after its last one. Main thread.
  static std::vector<Attack> find(const SampleVector& left, const SampleVector& right, double sampleRate);
};

}  // namespace audio
