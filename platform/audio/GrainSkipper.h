#pragma once
// Reads a node's output while leaving out stretches of it: short grains kept, the audio between
// them skipped, each join crossfaded. At very high speeds this hands the time-pitch stage a
// shorter input with the same pitch, so it has less to analyse.
#include <cstdint>
#include <vector>

#include "AudioNode.h"

namespace audio {

class GrainSkipper {
 public:
  GrainSkipper();
  GrainSkipper(const GrainSkipper&) = delete;
  GrainSkipper& operator=(const GrainSkipper&) = delete;

  /// Frames kept per grain.
  static constexpr std::uint32_t kGrainFrames = 2048;
  /// Frames over which one grain fades into the next.
  static constexpr std::uint32_t kFadeFrames = 256;
  /// Smallest factor at which anything is skipped; below it the input passes whole.
  static constexpr double kMinimumFactor = 1.0 + double(kFadeFrames) / kGrainFrames;

  /// Fills `frames` frames of `out` from `source`, advancing through the source `factor` times
  /// faster than it produces (a factor is taken up at the next grain). Audio thread.
  void read(AudioNode& source, float* const* out, std::uint32_t frames, double factor) noexcept;
  /// Forgets the grain in progress (the source restarted).
  void reset() noexcept;

 private:
  void skip(AudioNode& source, std::int64_t frames) noexcept;

  std::vector<float> tailLeft_, tailRight_, scratchLeft_, scratchRight_, fadeIn_;
  std::uint32_t grainPos_ = 0;
  bool haveTail_ = false;
  double factor_ = 1.0;
  double carry_ = 0.0;
};

}  // namespace audio
