/*
 * Keeps the two settings in process-wide atomics, turns them into a session category, and applies
 * it to the shared session. The category, the buffer duration and the activation are set in that
 * order. A failing step prints a line naming it and ends the sequence.
 */
#include "AudioSettings.h"

#include <atomic>
#include <iostream>
#include <string>

namespace audio {

namespace {

// Atomics, so any thread can read or write the settings.
std::atomic<bool> playbackWhileMutedSetting{false};
std::atomic<bool> audioInputSetting{false};

/// The settings' own diagnostic for a failed step of the session set-up.
void printFailure(const char* step, const foundation::NSErrorPtr& error) {
  std::cout << "AudioSettings: " << step << " failed: "
            << (error ? error->localizedDescription() : std::string("no reason given")) << std::endl;
}

}  // namespace

bool AudioSettings::setSession(AVAudioSessionCategory category, AVAudioSessionCategoryOptions options,
                               foundation::NSErrorPtr* error) {
  const auto session = AVAudioSession::sharedInstance();
  foundation::NSErrorPtr failure;
  // Shared by every step: it prints the step's name, passes the error on to the caller and returns
  // false.
  const auto fail = [&](const char* step) {
    printFailure(step, failure);
    foundation::setError(error, failure);
    return false;
  };
  if (!session->setCategoryModeOptions(category, AVAudioSessionMode::Default, options, &failure))
    return fail("setting the audio session category");
  // 1024 / 44100 Hz is about 0.0232 s.
  if (!session->setPreferredIOBufferDuration(bufferLength() / sampleRate(), &failure))
    return fail("setting the preferred buffer duration");
  if (!session->setActiveWithOptions(true, 0, &failure)) return fail("activating the audio session");
  return true;
}

AVAudioSessionCategory AudioSettings::derivedCategory() {
  // Input wins over playback while muted: with both on the category is PlayAndRecord.
  if (audioInputEnabled()) return AVAudioSessionCategory::PlayAndRecord;
  if (playbackWhileMuted()) return AVAudioSessionCategory::Playback;
  return AVAudioSessionCategory::Ambient;
}

bool AudioSettings::updateSessionFromSettings(foundation::NSErrorPtr* error) {
  // Every session set up from the settings mixes with other audio.
  return setSession(derivedCategory(), AVAudioSessionCategoryOptionMixWithOthers, error);
}

void AudioSettings::setPlaybackWhileMuted(bool on) { playbackWhileMutedSetting = on; }
bool AudioSettings::playbackWhileMuted() { return playbackWhileMutedSetting; }
void AudioSettings::setAudioInputEnabled(bool on) { audioInputSetting = on; }
bool AudioSettings::audioInputEnabled() { return audioInputSetting; }

void AudioSettings::resetForTesting() {
  playbackWhileMutedSetting = false;
  audioInputSetting = false;
}

}  // namespace audio
