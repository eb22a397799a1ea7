#pragma once
// A whole sound in memory, planar stereo at the engine's rate, ready for the audio thread.
#include <cstdint>
#include <string>
#include <vector>

#include "AttackFinder.h"
#include "SampleAllocator.h"
#include "foundation/NSError.h"

namespace audio {

struct SampleBuffer {
  SampleVector left;
  SampleVector right;
  double sampleRate = 0;
  std::vector<Attack> attacks;  // drum hits of the sound, taken as a loop

  std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }
};

/// Decodes the file at `path` and converts it once to `sampleRate` and two channels (mono is
/// doubled, further channels are dropped). The conversion treats the sound as a loop, so the
/// resampled end flows into the resampled start without a step; the sound's attacks are found.
/// False, with an error, when the
/// file cannot be read or converted.
bool loadSampleBuffer(const std::string& path, double sampleRate, SampleBuffer* buffer,
                      foundation::NSErrorPtr* error);

}  // namespace audio
