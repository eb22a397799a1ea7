// The audio session and the engine settings' session set-up: order of the steps, the stop at the
// first failure with its diagnostic, the category derived from the settings, and the device claim.
#include <gtest/gtest.h>

#include "RefusingSession.h"
#include "TestEnvironment.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioSettings.h"
#include "audio/NullBackend.h"

namespace {

using audio::AudioSettings;
using audio::AVAudioSession;
using audio::AVAudioSessionCategory;
using audio::AVAudioSessionCategoryOptionMixWithOthers;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using Refusal = testsupport::RefusingSession::Operation;

// Each test forces the null backend and an absent JACK server, and uses a bundle with no audio
// components. Session and settings are reset both before and after, so no test inherits another's
// state.
class Session : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VANTREL_AUDIO", "null", 1);
    interapptest::useAbsentJackServer();
    AVAudioSession::resetForTesting();
    AudioSettings::resetForTesting();
  }
  void TearDown() override {
    AVAudioSession::resetForTesting();
    AudioSettings::resetForTesting();
  }
  interapptest::FixtureBundle bundle_{""};
};

TEST_F(Session, SetUpAppliesCategoryDurationThenActivation) {
  CaptureStdout();
  foundation::NSErrorPtr error;
  // Runs the whole set-up: category, then buffer duration, then activation.
  ASSERT_TRUE(AudioSettings::setSession(AVAudioSessionCategory::PlayAndRecord, AVAudioSessionCategoryOptionMixWithOthers, &error));
  // A successful set-up prints nothing; diagnostics appear only on failure.
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(error);
  const auto session = AVAudioSession::sharedInstance();
  EXPECT_EQ(session->category(), AVAudioSessionCategory::PlayAndRecord);
  EXPECT_EQ(session->mode(), audio::AVAudioSessionMode::Default);
  EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
  // The duration is the default buffer length over the default sample rate, 1024 / 44100 =
  // 0.023219954648526078 s. The next line checks that it is exactly that quotient.
  EXPECT_EQ(session->preferredIOBufferDuration(), 0.023219954648526078);
  EXPECT_EQ(session->preferredIOBufferDuration(), 1024.0 / 44100.0);
  EXPECT_TRUE(session->isActive());
  ASSERT_TRUE(session->outputBackend());
  EXPECT_EQ(session->outputBackend()->kind(), audio::OutputBackend::Kind::Null);
  EXPECT_TRUE(session->outputBackend()->isOpen());
}

TEST_F(Session, SetUpStopsAtTheFirstFailureWithItsDiagnostic) {
  struct Case {
    Refusal failing;
    const char* diagnostic;
    bool categorySet, durationSet;
  };
  // One case per step that can be refused. The flags record which earlier steps had taken effect
  // when it was refused.
  const Case cases[] = {
      {Refusal::SetCategory, "setting the audio session category failed", false, false},
      {Refusal::SetPreferredIOBufferDuration, "setting the preferred buffer duration failed", true, false},
      {Refusal::Activate, "activating the audio session failed", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diagnostic);
    // A fresh refusing session per case, so one case's settings do not leak into the next.
    const auto session = testsupport::RefusingSession::install();
    session->refuse(c.failing, true);
    CaptureStdout();
    foundation::NSErrorPtr error;
    EXPECT_FALSE(AudioSettings::setSession(AVAudioSessionCategory::Playback, AVAudioSessionCategoryOptionMixWithOthers, &error));
    const auto out = GetCapturedStdout();
    ASSERT_TRUE(error);
    // The printed line is "AudioSettings: ", the step's diagnostic, ": ", the error's description,
    // and a newline.
    EXPECT_EQ(out, "AudioSettings: " + std::string(c.diagnostic) + ": " + error->localizedDescription() + "\n");
    EXPECT_EQ(session->category() == AVAudioSessionCategory::Playback, c.categorySet);
    // A duration above zero means it was set, since an unset session reports 0.0.
    EXPECT_EQ(session->preferredIOBufferDuration() > 0.0, c.durationSet);
    EXPECT_FALSE(session->isActive());
    // Each failing case also leaves the session inactive and without a device.
    EXPECT_FALSE(session->outputBackend()) << "a failed set-up claims no device";
  }
}

TEST_F(Session, CategoryDerivedFromTheSettings) {
  struct Case {
    bool input, playbackWhileMuted;
    AVAudioSessionCategory expected;
  };
  // Input enabled gives PlayAndRecord whatever the muted setting. Without input, playback while
  // muted gives Playback, otherwise Ambient.
  const Case cases[] = {
      {false, false, AVAudioSessionCategory::Ambient},
      {false, true, AVAudioSessionCategory::Playback},
      {true, false, AVAudioSessionCategory::PlayAndRecord},
      {true, true, AVAudioSessionCategory::PlayAndRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input << ", playback while muted " << c.playbackWhileMuted);
    AudioSettings::setAudioInputEnabled(c.input);
    AudioSettings::setPlaybackWhileMuted(c.playbackWhileMuted);
    // Start from another category so that the update is seen to set it.
    AVAudioSession::sharedInstance()->setCategoryModeOptions(AVAudioSessionCategory::Record,
                                                             audio::AVAudioSessionMode::Default, 0, nullptr);
    // Each case must end with the category set, MixWithOthers as the options, and the session
    // active.
    ASSERT_TRUE(AudioSettings::updateSessionFromSettings(nullptr));
    EXPECT_EQ(AVAudioSession::sharedInstance()->category(), c.expected);
    EXPECT_EQ(AVAudioSession::sharedInstance()->categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
    EXPECT_TRUE(AVAudioSession::sharedInstance()->isActive());
  }
}

TEST_F(Session, SettingsStartOff) {
  EXPECT_FALSE(AudioSettings::playbackWhileMuted());
  EXPECT_FALSE(AudioSettings::audioInputEnabled());
  EXPECT_EQ(AudioSettings::sampleRate(), 44100.0);
  // These defaults are the 1024 and 44100 behind the buffer duration tested above.
  EXPECT_EQ(AudioSettings::bufferLength(), 1024u);
}

TEST_F(Session, TheDeviceClaimedFirstStaysOpenAcrossDeactivation) {
  const auto session = AVAudioSession::sharedInstance();
  ASSERT_TRUE(session->setActiveWithOptions(true, 0, nullptr));
  audio::OutputBackend* const first = session->outputBackend();
  ASSERT_TRUE(first);
  ASSERT_TRUE(session->setActiveWithOptions(false, 0, nullptr));
  EXPECT_FALSE(session->isActive());
  // Pointer equality shows that the very same backend object is still held.
  EXPECT_EQ(session->outputBackend(), first);
  EXPECT_TRUE(first->isOpen()) << "deactivation must not close the device";
  ASSERT_TRUE(session->setActiveWithOptions(true, 0, nullptr));
  EXPECT_EQ(session->outputBackend(), first) << "activation again claims nothing new";
}

TEST_F(Session, AnActivationThatCannotClaimTheDeviceFailsAndCanBeRetried) {
  // With the server absent, forcing JACK makes the device claim fail during activation.
  setenv("VANTREL_AUDIO", "jack", 1);
  const auto session = AVAudioSession::sharedInstance();
  foundation::NSErrorPtr error;
  EXPECT_FALSE(session->setActiveWithOptions(true, 0, &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("VANTREL_AUDIO=jack"), std::string::npos) << error->localizedDescription();
  EXPECT_FALSE(session->isActive());
  // A failed claim leaves the session inactive and holding no device, so a later activation can
  // try again.
  EXPECT_FALSE(session->outputBackend());

  // Switching to the null device lets the retry succeed.
  setenv("VANTREL_AUDIO", "null", 1);
  EXPECT_TRUE(session->setActiveWithOptions(true, 0, nullptr));
  EXPECT_TRUE(session->isActive());
}

TEST_F(Session, ARefusedDeactivationLeavesTheSessionActive) {
  const auto session = testsupport::RefusingSession::install();
  ASSERT_TRUE(session->setActiveWithOptions(true, 0, nullptr));
  // Activation worked, so only the deactivation is refused.
  session->refuse(Refusal::Deactivate, true);
  foundation::NSErrorPtr error;
  EXPECT_FALSE(session->setActiveWithOptions(false, 0, &error));
  EXPECT_TRUE(error);
  EXPECT_TRUE(session->isActive());
}

TEST_F(Session, ABackendGivenForTestingIsTheOneClaimed) {
  // An Offline null device at 48000 Hz and 128 frames, unlike anything the normal choice would
  // give.
  auto backend = std::make_unique<audio::NullBackend>(48000.0, 128, audio::NullBackend::Mode::Offline);
  audio::OutputBackend* const given = backend.get();
  const auto session = AVAudioSession::sharedInstance();
  // Ownership moves to the session. given is kept only to compare against what the session claims.
  session->useBackendForTesting(std::move(backend));
  ASSERT_TRUE(session->setActiveWithOptions(true, 0, nullptr));
  EXPECT_EQ(session->outputBackend(), given);
  EXPECT_TRUE(given->isOpen());
}

TEST_F(Session, ABufferDurationMustBePositive) {
  const auto session = AVAudioSession::sharedInstance();
  // Zero, a negative value and NaN are each refused with an error.
  for (const double seconds : {0.0, -0.01, std::numeric_limits<double>::quiet_NaN()}) {
    foundation::NSErrorPtr error;
    EXPECT_FALSE(session->setPreferredIOBufferDuration(seconds, &error));
    EXPECT_TRUE(error);
  }
  // The refused values leave the duration at 0.0, its unset value.
  EXPECT_EQ(session->preferredIOBufferDuration(), 0.0);
}

}  // namespace
