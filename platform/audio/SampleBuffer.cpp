#include "SampleBuffer.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AudioFile.h"
#include "SoundFileReader.h"

namespace audio {
namespace {

// Frames of the sound's own end and start placed around it before resampling, so the filter
// sees the loop's continuation at both ends instead of silence.
constexpr std::int64_t kWrapFrames = 512;

void toStereo(const DecodedAudio& in, std::vector<float>* stereo) {
  stereo->resize(static_cast<std::size_t>(in.frames) * 2);
  for (std::int64_t i = 0; i < in.frames; ++i) {
    const float* frame = &in.interleaved[static_cast<std::size_t>(i * in.channels)];
    (*stereo)[2 * i] = frame[0];
    (*stereo)[2 * i + 1] = in.channels > 1 ? frame[1] : frame[0];
  }
}

void deinterleave(const float* stereo, std::int64_t frames, SampleBuffer* buffer) {
  buffer->left.resize(static_cast<std::size_t>(frames));
  buffer->right.resize(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    buffer->left[i] = stereo[2 * i];
    buffer->right[i] = stereo[2 * i + 1];
  }
}

bool resampleLoop(const std::vector<float>& stereo, std::int64_t frames, double ratio, SampleBuffer* buffer,
                  std::string* cause) {
  const std::int64_t wrap = std::min(kWrapFrames, frames);
  std::vector<float> padded;
  padded.reserve(static_cast<std::size_t>(frames + 2 * wrap) * 2);
  padded.insert(padded.end(), stereo.end() - wrap * 2, stereo.end());
  padded.insert(padded.end(), stereo.begin(), stereo.end());
  padded.insert(padded.end(), stereo.begin(), stereo.begin() + wrap * 2);

  const std::int64_t paddedFrames = frames + 2 * wrap;
  std::vector<float> out(static_cast<std::size_t>(std::ceil(paddedFrames * ratio)) * 2 + 64);
  SRC_DATA data{};
  data.data_in = padded.data();
  data.input_frames = paddedFrames;
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size() / 2);
  data.src_ratio = ratio;
  const int rc = src_simple(&data, SRC_SINC_FASTEST, 2);
  if (rc != 0) {
    *cause = src_strerror(rc);
    return false;
  }
  const auto skip = static_cast<std::int64_t>(std::llround(wrap * ratio));
  const auto length = std::max<std::int64_t>(1, std::llround(frames * ratio));
  const std::int64_t available = data.output_frames_gen - skip;
  if (available <= 0) {
    *cause = "the sample-rate converter produced no audio";
    return false;
  }
  // The converter's own output stops a few frames short of the wrap; a missing frame repeats
  // the last one rather than dropping silence into the loop.
  const std::int64_t usable = std::min(length, available);
  deinterleave(out.data() + skip * 2, usable, buffer);
  buffer->left.resize(static_cast<std::size_t>(length), buffer->left.back());
  buffer->right.resize(static_cast<std::size_t>(length), buffer->right.back());
  return true;
}

}  // namespace

bool loadSampleBuffer(const std::string& path, double sampleRate, SampleBuffer* buffer,
                      foundation::NSErrorPtr* error) {
  DecodedAudio decoded;
  if (!readSoundFile(path, &decoded, error)) return false;
  std::vector<float> stereo;
  toStereo(decoded, &stereo);
  decoded.interleaved = {};
  buffer->sampleRate = sampleRate;
  if (decoded.sampleRate == sampleRate) {
    deinterleave(stereo.data(), decoded.frames, buffer);
    return true;
  }
  std::string cause;
  if (!resampleLoop(stereo, decoded.frames, sampleRate / decoded.sampleRate, buffer, &cause)) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    kAudioErrorDomain, 7,
                                    "Cannot convert audio file \"" + path + "\" to " +
                                        std::to_string(static_cast<int>(sampleRate)) + " Hz: " + cause));
    return false;
  }
  return true;
}

}  // namespace audio
