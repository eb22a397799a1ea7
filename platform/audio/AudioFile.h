#pragma once
// An audio file opened for reading: its format, checked when it is opened.
#include <cstdint>
#include <memory>

#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "foundation/NSURL.h"

namespace audio {

/// Error domain of the audio layer's errors.
inline constexpr const char* kAudioErrorDomain = "org.vantrel.audio";

class AudioFile : public foundation::NSObject {
 public:
  /// The longest sound accepted as a loop, in seconds.
  static constexpr double kMaximumSeconds = 600.0;
  /// The most samples (frames × channels) a loop may decode to: ten minutes of stereo at 48 kHz.
  static constexpr std::int64_t kMaximumSamples = 600LL * 48000 * 2;

  /// initForReading:error: opens the file at the URL and checks that it holds readable audio
  /// short enough to be a loop, reading its header only; none, with an error naming the file and
  /// the cause, when it is missing, unreadable, truncated, not audio or too long. A failure is
  /// also written on stderr.
  static std::shared_ptr<AudioFile> forReading(std::shared_ptr<foundation::NSURL> url,
                                               foundation::NSErrorPtr* error);

  AudioFile(std::shared_ptr<foundation::NSURL> url, std::int64_t frames, double rate, int channels)
      : url_(std::move(url)), frames_(frames), sampleRate_(rate), channels_(channels) {}

  /// The URL the file was opened from.
  const std::shared_ptr<foundation::NSURL>& url() const { return url_; }
  /// Length in sample frames.
  std::int64_t frameCount() const { return frames_; }
  /// The file's own sample rate.
  double sampleRate() const { return sampleRate_; }
  /// The file's own channel count.
  int channelCount() const { return channels_; }

 private:
  std::shared_ptr<foundation::NSURL> url_;
  std::int64_t frames_;
  double sampleRate_;
  int channels_;
};

}  // namespace audio
