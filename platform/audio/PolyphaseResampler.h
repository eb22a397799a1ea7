#pragma once
// Sample-rate conversion of a loop by a bank of windowed-sinc filters, one per output phase, for
// rates whose ratio has a short period (44.1 to 48 kHz: every 147 input frames make 160 output
// frames). A whole loop converts in a few milliseconds, on several cores when it is long.
#include <cstdint>
#include <vector>

#include "SampleAllocator.h"

namespace audio {

class PolyphaseResampler {
 public:
  /// Whether a filter bank can serve this pair of rates (whole rates, at most 1,024 phases).
  static bool supports(double inRate, double outRate);

  PolyphaseResampler(double inRate, double outRate);

  /// Output frames made from `inFrames` input frames.
  std::int64_t outputFrames(std::int64_t inFrames) const;
  /// Converts one channel of a loop: the input wraps at both ends, so the output's end flows into
  /// its start.
  SampleVector convertLoop(const float* in, std::int64_t inFrames) const;

 private:
  void convertRange(const float* padded, std::int64_t from, std::int64_t to, float* out) const;

  std::int64_t phases_;  // output frames per period
  std::int64_t step_;    // input frames per period
  std::int64_t half_;    // input frames each side of the output position
  std::vector<float> bank_;
};

}  // namespace audio
