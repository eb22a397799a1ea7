// The engine as the application drives it: stop, set the output, start, and their failures.
#include <cmath>

#include "EngineTestSupport.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"

namespace enginetest {
namespace {

constexpr std::int64_t kFrames = 4800;

class EngineFlowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Left and right carry different constants, so which player is heard is plain to see.
    writeWav(fixture("a.wav"), kRate, 2, kFrames, [](std::int64_t, float* f) { f[0] = 0.25f, f[1] = -0.25f; });
    writeWav(fixture("b.wav"), kRate, 2, kFrames, [](std::int64_t, float* f) { f[0] = 0.5f, f[1] = -0.5f; });
  }
  audio::AudioEngine& engine() { return audio::AudioEngine::shared(); }
  float heard() { return pull(kBlock * 4).left.back(); }
};

TEST_F(EngineFlowTest, ReplacingTheOutputHearsOnlyTheNewNode) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  EXPECT_EQ(heard(), 0.25f);
  const auto firstMixer = engine().outputMixer();

  auto b = makePlayer(fixture("b.wav"), true);
  playThrough(b, 1.0);
  EXPECT_EQ(heard(), 0.5f);  // a still plays, but no longer reaches the output
  EXPECT_TRUE(a->isPlaying());
  EXPECT_NE(engine().outputMixer(), firstMixer);
  ASSERT_EQ(engine().outputMixer()->inputs().size(), 1u);
}

TEST_F(EngineFlowTest, StopAndStartKeepTheDeviceOpenAndResumeRendering) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  auto* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  ASSERT_EQ(device, device_);
  foundation::NSErrorPtr error;
  for (int tap = 0; tap < 3; ++tap) {
    ASSERT_TRUE(engine().stop(&error));
    EXPECT_FALSE(engine().isRunning());
    EXPECT_FALSE(audio::AVAudioSession::sharedInstance()->isActive());
    EXPECT_EQ(heard(), 0.0f);
    EXPECT_TRUE(device_->isOpen());
    ASSERT_TRUE(engine().start(&error));
    EXPECT_TRUE(engine().isRunning());
    EXPECT_EQ(heard(), 0.25f);
    EXPECT_EQ(audio::AVAudioSession::sharedInstance()->outputBackend(), device);
  }
  EXPECT_EQ(engine().engine()->outputNode()->audioUnit()->backend(), device_);
}

TEST_F(EngineFlowTest, StopOfAnEngineThatNeverRanDeactivatesTheSession) {
  foundation::NSErrorPtr error;
  EXPECT_TRUE(engine().stop(&error));
  EXPECT_FALSE(audio::AVAudioSession::sharedInstance()->isActive());
}

TEST_F(EngineFlowTest, StopFailures) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  struct Case {
    const char* name;
    bool engineFails;
    bool sessionFails;
    bool stillRendering;
  };
  for (const Case c : {Case{"engine cannot stop", true, false, true},
                       Case{"session cannot be deactivated", false, true, false}}) {
    SCOPED_TRACE(c.name);
    foundation::NSErrorPtr error;
    ASSERT_TRUE(engine().start(&error));
    engine().failStopForTesting(c.engineFails);
    audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Deactivate,
                                                            c.sessionFails);
    EXPECT_FALSE(engine().stop(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(engine().isRunning(), c.stillRendering);
    EXPECT_EQ(heard(), c.stillRendering ? 0.25f : 0.0f);
    engine().failStopForTesting(false);
    audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Deactivate, false);
  }
}

TEST_F(EngineFlowTest, StartFailures) {
  auto a = makePlayer(fixture("a.wav"), true);
  foundation::NSErrorPtr error;
  auto timePitch = audio::TimePitch::create(a);
  ASSERT_TRUE(engine().stop(&error));
  engine().setOutput(timePitch);
  a->play();
  struct Case {
    const char* name;
    bool engineFails;
    bool sessionFails;
  };
  for (const Case c : {Case{"engine cannot start", true, false}, Case{"session cannot be activated", false, true}}) {
    SCOPED_TRACE(c.name);
    engine().failStartForTesting(c.engineFails);
    audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Activate,
                                                            c.sessionFails);
    error.reset();
    EXPECT_FALSE(engine().start(&error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(engine().isRunning());
    EXPECT_EQ(heard(), 0.0f);
    engine().failStartForTesting(false);
    audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Activate, false);
  }
  ASSERT_TRUE(engine().start(&error));
  EXPECT_EQ(heard(), 0.25f);
}

TEST_F(EngineFlowTest, OutputKeepsThePreviousConnectionWhenTheSessionCannotBeSet) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  const auto mixer = engine().outputMixer();

  auto b = makePlayer(fixture("b.wav"), true);
  b->play();
  audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Activate, true);
  testing::internal::CaptureStdout();
  engine().setOutput(audio::TimePitch::create(b));
  const std::string printed = testing::internal::GetCapturedStdout();
  audio::AVAudioSession::sharedInstance()->failForTesting(audio::AVAudioSession::Operation::Activate, false);
  EXPECT_FALSE(printed.empty());  // the session's own diagnostic line
  EXPECT_EQ(engine().outputMixer(), mixer);
  EXPECT_EQ(heard(), 0.25f);
}

TEST_F(EngineFlowTest, ReplacedGraphsAreFreedOffTheAudioThread) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  std::weak_ptr<audio::AudioPlayer> first = a;
  std::weak_ptr<audio::Mixer> firstMixer = engine().outputMixer();
  heard();
  a.reset();

  auto b = makePlayer(fixture("b.wav"), true);
  auto timePitch = audio::TimePitch::create(b);
  engine().setOutput(timePitch);  // swapped while rendering: kept until a block has passed
  b->play();
  EXPECT_FALSE(first.expired());
  EXPECT_EQ(engine().retiredGraphCount(), 1u);
  heard();
  EXPECT_TRUE(waitOnMainLoop([&] { return firstMixer.expired(); }));  // freed by the main loop
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(engine().retiredGraphCount(), 0u);
}

TEST_F(EngineFlowTest, RenderCountersCountBlocks) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  const auto before = engine().renderCounters().blocks;
  pull(kBlock * 10);
  EXPECT_EQ(engine().renderCounters().blocks - before, 10u);
}

}  // namespace
}  // namespace enginetest
