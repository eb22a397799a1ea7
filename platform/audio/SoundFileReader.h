#pragma once
// Reading audio through libsndfile, with the checks that turn bad files into errors.
#include <cstdint>
#include <string>
#include <vector>

#include "SampleAllocator.h"
#include "foundation/NSError.h"

namespace audio {

/// A whole file decoded to interleaved floats.
struct DecodedAudio {
  SampleVector interleaved;
  std::int64_t frames = 0;
  double sampleRate = 0;
  int channels = 0;
};

/// Format of a file without decoding it; false (with an error) when it cannot be read as audio.
bool probeSoundFile(const std::string& path, DecodedAudio* format, foundation::NSErrorPtr* error);
/// Decodes the whole file; false (with an error) when it cannot be read to its end.
bool readSoundFile(const std::string& path, DecodedAudio* audio, foundation::NSErrorPtr* error);

}  // namespace audio
