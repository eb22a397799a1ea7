#include "SampleBuffer.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "AudioFile.h"
#include "PolyphaseResampler.h"
#include "SoundFileReader.h"

namespace audio {
namespace {

// Frames of the sound's own end and start placed around it before a general conversion, so the
// filter sees the loop's continuation at both ends instead of silence.
constexpr std::int64_t kWrapFrames = 512;

// Two planar channels from any channel count: mono is doubled, channels past two are dropped.
void splitStereo(const DecodedAudio& in, SampleVector* left, SampleVector* right) {
  left->resize(static_cast<std::size_t>(in.frames));
  right->resize(static_cast<std::size_t>(in.frames));
  for (std::int64_t i = 0; i < in.frames; ++i) {
    const float* frame = &in.interleaved[static_cast<std::size_t>(i * in.channels)];
    (*left)[i] = frame[0];
    (*right)[i] = in.channels > 1 ? frame[1] : frame[0];
  }
}

// Any pair of rates, through libsamplerate, in one pass over the loop with wrapped context.
bool convertGeneral(const SampleVector& channel, double ratio, SampleVector* out, std::string* cause) {
  const auto frames = static_cast<std::int64_t>(channel.size());
  const std::int64_t wrap = std::min(kWrapFrames, frames);
  SampleVector padded;
  padded.reserve(static_cast<std::size_t>(frames + 2 * wrap));
  padded.insert(padded.end(), channel.end() - wrap, channel.end());
  padded.insert(padded.end(), channel.begin(), channel.end());
  padded.insert(padded.end(), channel.begin(), channel.begin() + wrap);

  SampleVector converted(static_cast<std::size_t>(std::ceil(static_cast<double>(padded.size()) * ratio)) + 64);
  SRC_DATA data{};
  data.data_in = padded.data();
  data.input_frames = static_cast<long>(padded.size());
  data.data_out = converted.data();
  data.output_frames = static_cast<long>(converted.size());
  data.src_ratio = ratio;
  if (const int rc = src_simple(&data, SRC_SINC_FASTEST, 1)) {
    *cause = src_strerror(rc);
    return false;
  }
  const auto skip = static_cast<std::int64_t>(std::llround(static_cast<double>(wrap) * ratio));
  const auto length = std::max<std::int64_t>(1, std::llround(static_cast<double>(frames) * ratio));
  if (data.output_frames_gen <= skip) {
    *cause = "the sample-rate converter produced no audio";
    return false;
  }
  // The converter may stop a frame short of the end; the last frame it made stands in.
  out->resize(static_cast<std::size_t>(length));
  for (std::int64_t k = 0; k < length; ++k) {
    (*out)[k] = converted[static_cast<std::size_t>(std::min<std::int64_t>(skip + k, data.output_frames_gen - 1))];
  }
  return true;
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
  if (decoded.sampleRate == sampleRate) {
    buffer->left = std::move(left);
    buffer->right = std::move(right);
    return true;
  }
  if (PolyphaseResampler::supports(decoded.sampleRate, sampleRate)) {
    const PolyphaseResampler resampler(decoded.sampleRate, sampleRate);
    buffer->left = resampler.convertLoop(left.data(), decoded.frames);
    buffer->right = resampler.convertLoop(right.data(), decoded.frames);
    return true;
  }
  std::string cause;
  const double ratio = sampleRate / decoded.sampleRate;
  if (!convertGeneral(left, ratio, &buffer->left, &cause) || !convertGeneral(right, ratio, &buffer->right, &cause)) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    kAudioErrorDomain, 7,
                                    "Cannot convert audio file \"" + path + "\" to " +
                                        std::to_string(static_cast<int>(sampleRate)) + " Hz: " + cause));
    return false;
  }
  return true;
}

}  // namespace audio
