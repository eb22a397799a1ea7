/*
 * Loads a sound file into a SampleBuffer. It decodes the file to interleaved floats and splits
 * them into two planar channels. When the file's rate already equals the engine's, those channels
 * are used as they are; otherwise each channel is resampled as a loop, the two in parallel for a
 * stereo file. Attacks are found last, on the final channels.
 */
#include "SampleBuffer.h"

#include <memory>
#include <thread>

#include "AudioFile.h"
#include "LoopResampler.h"
#include "SoundFileReader.h"

namespace audio {
namespace {

// Two planar channels from any channel count: mono is doubled, channels past two are dropped.
void splitStereo(const DecodedAudio& in, SampleVector* left, SampleVector* right) {
  left->resize(static_cast<std::size_t>(in.frames));
  right->resize(static_cast<std::size_t>(in.frames));
  for (std::int64_t i = 0; i < in.frames; ++i) {
    // Frame i starts at element i times the channel count, so with three channels frame 2 starts
    // at element 6, and only its first two samples are used.
    const float* frame = &in.interleaved[static_cast<std::size_t>(i * in.channels)];
    (*left)[i] = frame[0];
    (*right)[i] = in.channels > 1 ? frame[1] : frame[0];
  }
}

}  // namespace

bool loadSampleBuffer(const std::string& path, double sampleRate, SampleBuffer* buffer,
                      foundation::NSErrorPtr* error) {
  DecodedAudio decoded;
  if (!readSoundFile(path, &decoded, error)) return false;
  SampleVector left, right;
  splitStereo(decoded, &left, &right);
  decoded.interleaved = {};
  buffer->sampleRate = sampleRate;
  // An exact match of the two rates means no conversion: the split channels are moved in whole.
  if (decoded.sampleRate == sampleRate) {
    buffer->left = std::move(left);
    buffer->right = std::move(right);
    buffer->attacks = AttackFinder::find(buffer->left, buffer->right, sampleRate);
    return true;
  }
  // One thread per channel; a mono file is converted once.
  const LoopResampler resampler(decoded.sampleRate, sampleRate);
  const bool mono = decoded.channels == 1;
  std::string leftCause, rightCause;
  // Starts true so that a mono file, which starts no thread, never fails on the right channel.
  bool rightOk = true;
  std::thread rightThread;
  if (!mono) {
    // The thread writes buffer->right and rightCause, which are read only after the join below.
    rightThread = std::thread([&] {
      rightOk = resampler.convertLoop(right.data(), decoded.frames, &buffer->right, &rightCause);
    });
  }
  const bool leftOk = resampler.convertLoop(left.data(), decoded.frames, &buffer->left, &leftCause);
  if (rightThread.joinable()) rightThread.join();
  // For a mono file only the left channel was converted, and the right one is a copy of it.
  if (leftOk && mono) buffer->right = buffer->left;
  if (!leftOk || !rightOk) {
    // Reports whichever channel failed, the left one's cause taking precedence. The rate is cut to
    // an integer, so 48000.0 reads as "48000 Hz".
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    kAudioErrorDomain, 7,
                                    "Cannot convert audio file \"" + path + "\" to " +
                                        std::to_string(static_cast<int>(sampleRate)) +
                                        " Hz: " + (leftOk ? rightCause : leftCause)));
    return false;
  }
  buffer->attacks = AttackFinder::find(buffer->left, buffer->right, sampleRate);
  return true;
}

}  // namespace audio
