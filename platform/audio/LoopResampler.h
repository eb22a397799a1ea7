#pragma once
// Sample-rate conversion of a loop by libsoxr (high quality): the loop is converted as the
// periodic signal it is, so the converted end flows into the converted start without a step.
#include <cstdint>
#include <string>

#include "SampleAllocator.h"

namespace audio {

class LoopResampler {
 public:
  /// A converter from `inRate` to `outRate`.
  LoopResampler(double inRate, double outRate);

  /// Output frames made from a loop of `inFrames` input frames (at least one).
  std::int64_t outputFrames(std::int64_t inFrames) const;
  /// Converts one channel of a loop of `inFrames` frames into `out` (resized to
  /// outputFrames(inFrames)). The conversion ratio is the exact ratio of the two lengths, so the
  /// output is one whole period of the converted signal. False, with the cause, when libsoxr fails.
  bool convertLoop(const float* in, std::int64_t inFrames, SampleVector* out, std::string* cause) const;

 private:
  double inRate_;
  double outRate_;
};

}  // namespace audio
