#pragma once
// The process-wide audio session: category, mode, options, preferred buffer duration, and the
// active flag. Its first activation claims the output device, which then stays open for the
// life of the process.
#include <array>
#include <memory>
#include <mutex>

#include "OutputBackend.h"
#include "foundation/NSError.h"
#include "foundation/NSObject.h"

namespace audio {

enum class AVAudioSessionCategory { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };
enum class AVAudioSessionMode { Default };
using AVAudioSessionCategoryOptions = unsigned;
inline constexpr AVAudioSessionCategoryOptions AVAudioSessionCategoryOptionMixWithOthers = 1;

class AVAudioSession : public foundation::NSObject {
 public:
  /// Operations a test can make fail; the real session has no way to fail them on demand.
  enum class Operation { SetCategory, SetPreferredIOBufferDuration, Activate, Deactivate };

  /// The one session of the process, created on first use.
  static std::shared_ptr<AVAudioSession> sharedInstance();
  /// Drops the shared session; its device is closed and kept aside so that pointers to it stay valid.
  static void resetForTesting();

  /// An inactive session with no device (use sharedInstance()).
  AVAudioSession() = default;
  /// Closes the device claimed.
  ~AVAudioSession() override;

  /// setCategory:mode:options:error: records all three.
  bool setCategoryModeOptions(AVAudioSessionCategory category, AVAudioSessionMode mode,
                              AVAudioSessionCategoryOptions options, foundation::NSErrorPtr* error);
  /// setPreferredIOBufferDuration:error: a positive, finite number of seconds.
  bool setPreferredIOBufferDuration(double seconds, foundation::NSErrorPtr* error);
  /// setActive:withOptions:error: the first activation claims and opens the output device;
  /// deactivation only clears the flag (the device stays open).
  bool setActiveWithOptions(bool active, unsigned options, foundation::NSErrorPtr* error);

  /// The category last set (SoloAmbient until one is set).
  AVAudioSessionCategory category() const;
  /// The mode last set.
  AVAudioSessionMode mode() const;
  /// The category options last set.
  AVAudioSessionCategoryOptions categoryOptions() const;
  /// Whether the session is active.
  bool isActive() const;
  /// The preferred buffer duration in seconds (0 until set).
  double preferredIOBufferDuration() const;
  /// The device claimed by the first successful activation; null before.
  OutputBackend* outputBackend() const;

  /// Makes the next claim take this device instead of choosing one.
  void useBackendForTesting(std::unique_ptr<OutputBackend> backend);
  /// Makes the operation fail (or succeed again) with an error.
  void failForTesting(Operation operation, bool fail);

 private:
  /// True (with the error) when a test made the operation fail.
  bool injectedFailure(Operation operation, const char* what, foundation::NSErrorPtr* error) const;
  /// Takes the device given for testing, or chooses one, and opens it.
  bool claimBackend(foundation::NSErrorPtr* error);

  mutable std::mutex mutex_;
  AVAudioSessionCategory category_ = AVAudioSessionCategory::SoloAmbient;
  AVAudioSessionMode mode_ = AVAudioSessionMode::Default;
  AVAudioSessionCategoryOptions options_ = 0;
  bool active_ = false;
  double preferredIOBufferDuration_ = 0.0;
  std::unique_ptr<OutputBackend> backend_;
  std::unique_ptr<OutputBackend> backendForTesting_;
  std::array<bool, 4> failures_{};
};

}  // namespace audio
