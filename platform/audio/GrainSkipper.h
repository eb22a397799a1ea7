#pragma once
// Reads a node's output while leaving out stretches of it: grains kept, the audio between them
// skipped, each join crossfaded. At very high speeds this hands the time-pitch stage a shorter
// input with the same pitch, so it has less to analyse. Each join is placed where the next grain
// best matches the audio it replaces (within a small search window around the nominal place), so
// a tone carries on in phase across the join.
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
  /// Frames each side of a join's nominal place where it may move to match the audio it follows.
  static constexpr std::uint32_t kSearchFrames = 600;
  /// Smallest factor at which anything is skipped; below it the input passes whole.
  static constexpr double kMinimumFactor = 1.0 + double(kFadeFrames) / kGrainFrames;

  /// Fills `frames` frames of `out` from `source`, advancing through the source `factor` times
  /// faster than it produces (a factor is taken up at the next grain). Audio thread.
  void read(AudioNode& source, float* const* out, std::uint32_t frames, double factor) noexcept;
  /// Forgets the grain in progress (the source restarted).
  void reset() noexcept;

 private:
  void skip(AudioNode& source, std::int64_t frames) noexcept;
  void join(AudioNode& source) noexcept;
  std::uint32_t bestMatch(std::uint32_t candidates, bool* alike) const noexcept;
  void take(AudioNode& source, float* const* out, std::uint32_t frames) noexcept;

  std::vector<float> tailLeft_, tailRight_, scratchLeft_, scratchRight_, aheadLeft_, aheadRight_;
  std::vector<float> powerIn_, gainIn_;
  std::uint32_t grainPos_ = 0;
  std::uint32_t aheadPos_ = 0, aheadEnd_ = 0;  // frames read from the source ahead of the grain
  bool haveTail_ = false;
  bool alike_ = false;  // the joined audio matches, so the fade keeps the sum's gain at one
  double factor_ = 1.0;
  double carry_ = 0.0;
};

}  // namespace audio
