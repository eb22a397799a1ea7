#pragma once
// Process-wide settings of the audio engine, and the session set-up derived from them.
#include <cstdint>

#include "AVAudioSession.h"
#include "foundation/NSError.h"

namespace audio {

class AudioSettings {
 public:
  AudioSettings() = delete;

  /// On the shared session: sets the category (default mode) and options, then the preferred
  /// buffer duration (bufferLength / sampleRate), then activates. Stops at the first failure,
  /// prints one diagnostic line on stdout and reports the error.
  static bool setSession(AVAudioSessionCategory category, AVAudioSessionCategoryOptions options,
                         foundation::NSErrorPtr* error);
  /// Derives the category from the settings and sets the session up with it (mix with others).
  static bool updateSessionFromSettings(foundation::NSErrorPtr* error);
  /// The category the settings call for: input on gives PlayAndRecord, else playback while
  /// muted gives Playback, else Ambient.
  static AVAudioSessionCategory derivedCategory();

  /// Whether audio keeps playing while the device is muted (off until set).
  static void setPlaybackWhileMuted(bool on);
  /// See setPlaybackWhileMuted.
  static bool playbackWhileMuted();
  /// Whether the engine records as well as plays (off until set).
  static void setAudioInputEnabled(bool on);
  /// See setAudioInputEnabled.
  static bool audioInputEnabled();

  /// The engine's sample rate, 44,100 Hz.
  static double sampleRate() { return 44100.0; }
  /// The engine's buffer length in frames, 1,024.
  static std::uint32_t bufferLength() { return 1024; }

  /// Both settings back off.
  static void resetForTesting();
};

}  // namespace audio
