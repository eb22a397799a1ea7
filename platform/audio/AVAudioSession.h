#pragma once
// The process-wide audio session: category, mode, options, preferred buffer duration, and the
// active flag. Its first activation claims the output device, which then stays open for the
// life of the process.
#include <cstdint>
#include <functional>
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
  /// The one session of the process, created on first use.
  static std::shared_ptr<AVAudioSession> sharedInstance();
  /// Makes `session` the shared one from now on (null: a new one on next use). The session it
  /// replaces has its device closed and kept aside, so pointers to that device stay valid.
  static void setSharedInstance(std::shared_ptr<AVAudioSession> session);
  /// Drops the shared session, as setSharedInstance(nullptr).
  static void resetForTesting();

  /// An inactive session with no device (use sharedInstance()).
  AVAudioSession() = default;
  /// Closes the device claimed.
  ~AVAudioSession() override;

  /// setCategory:mode:options:error: records all three.
  virtual bool setCategoryModeOptions(AVAudioSessionCategory category, AVAudioSessionMode mode,
                              AVAudioSessionCategoryOptions options, foundation::NSErrorPtr* error);
  /// setPreferredIOBufferDuration:error: a positive, finite number of seconds.
  virtual bool setPreferredIOBufferDuration(double seconds, foundation::NSErrorPtr* error);
  /// setActive:withOptions:error: the first activation claims and opens the output device;
  /// deactivation only clears the flag (the device stays open).
  virtual bool setActiveWithOptions(bool active, unsigned options, foundation::NSErrorPtr* error);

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

  /// Calls `observer` on the main loop each time the session's device is replaced: after a loss
  /// moved the output on, and when it returns to JACK. Process-wide; gives an id to remove it by.
  static std::uint64_t addOutputChangeObserver(std::function<void()> observer);
  /// Stops calling the observer with that id.
  static void removeOutputChangeObserver(std::uint64_t id);

  /// Makes the next claim take this device instead of choosing one.
  void useBackendForTesting(std::unique_ptr<OutputBackend> backend);

 private:
  /// Takes the device given for testing, or chooses one, and opens it.
  bool claimBackend(foundation::NSErrorPtr* error);
  /// The device went away: one line on stderr, and the output moves to the next device in the
  /// usual order. Main thread.
  void outputLost();
  /// After JACK was lost, a server that answers again takes the output back. Called with the
  /// mutex held; gives the device replaced, or null.
  std::unique_ptr<OutputBackend> returnToJack();
  /// Closes a replaced device off the lock, keeps it (engines may still hold its address) and tells
  /// the observers.
  static void retire(std::unique_ptr<OutputBackend> replaced);

  mutable std::mutex mutex_;
  AVAudioSessionCategory category_ = AVAudioSessionCategory::SoloAmbient;
  AVAudioSessionMode mode_ = AVAudioSessionMode::Default;
  AVAudioSessionCategoryOptions options_ = 0;
  bool active_ = false;
  double preferredIOBufferDuration_ = 0.0;
  std::unique_ptr<OutputBackend> backend_;
  std::unique_ptr<OutputBackend> backendForTesting_;
  bool jackLost_ = false;
};

}  // namespace audio
