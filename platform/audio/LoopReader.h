#pragma once
// Reads a sound in memory from its first frame, as a player started afresh would give it, without
// touching the player: the time-pitch stage runs its stretcher ahead on it while it is prepared.
#include <cstdint>

#include "AudioNode.h"
#include "SampleBuffer.h"

namespace audio {

class LoopReader : public AudioNode {
 public:
  /// Reads `buffer` (which must outlive the reader) at `gain`, again from its start after its end
  /// when `looping`, silence after it otherwise.
  LoopReader(const SampleBuffer& buffer, bool looping, float gain);

  void render(float* const* out, std::uint32_t frames) noexcept override;
  /// Frames rendered so far.
  std::int64_t framesRead() const { return read_; }

 private:
  const SampleBuffer& buffer_;
  const bool looping_;
  const float gain_;
  std::int64_t read_ = 0;
};

}  // namespace audio
