// The engine as the application drives it: stop, set the output, start, and their failures.
#include <cmath>

#include "EngineTestSupport.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"

namespace enginetest {
namespace {

using Refusal = testsupport::RefusingSession::Operation;

// The files are written at kRate, so players use them without rate conversion.
constexpr std::int64_t kFrames = 4800;

class EngineFlowTest : public EngineTest {
 protected:
  // If the base setup fails, the files are still written, and the tests then fail at makePlayer.
  void SetUp() override {
    EngineTest::SetUp();
    // Left and right carry different constants, so which player is heard is plain to see.
    writeWav(fixture("a.wav"), kRate, 2, kFrames, [](std::int64_t, float* f) { f[0] = 0.25f, f[1] = -0.25f; });
    writeWav(fixture("b.wav"), kRate, 2, kFrames, [](std::int64_t, float* f) { f[0] = 0.5f, f[1] = -0.5f; });
  }
  audio::AudioEngine& engine() { return audio::AudioEngine::shared(); }
  // Pulls four blocks and takes the last left sample, which by then reflects whatever node is
  // connected. Only player a gives 0.25, only b gives 0.5, and silence gives 0.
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
  // playThrough stops, sets the output and starts again, so a new mixer replaces the first, and
  // only the new player feeds it.
  EXPECT_NE(engine().outputMixer(), firstMixer);
  ASSERT_EQ(engine().outputMixer()->inputs().size(), 1u);
}

TEST_F(EngineFlowTest, StopAndStartKeepTheDeviceOpenAndResumeRendering) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  auto* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  ASSERT_EQ(device, device_);
  foundation::NSErrorPtr error;
  // Three rounds show that stopping deactivates the session and silences output while the device
  // stays open, and that starting resumes on the same backend.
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
  // The output node still renders into the test's device, not a backend opened by a restart.
  EXPECT_EQ(engine().engine()->outputNode()->audioUnit()->backend(), device_);
}

TEST_F(EngineFlowTest, StopOfAnEngineThatNeverRanDeactivatesTheSession) {
  foundation::NSErrorPtr error;
  EXPECT_TRUE(engine().stop(&error));
  EXPECT_FALSE(audio::AVAudioSession::sharedInstance()->isActive());
}

// The engine is started again before the refusal, so stop has a running engine to end.
TEST_F(EngineFlowTest, AStopTheSessionRefusesStillEndsRendering) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  foundation::NSErrorPtr error;
  ASSERT_TRUE(engine().start(&error));
  session_->refuse(Refusal::Deactivate, true);
  testing::internal::CaptureStderr();
  // With deactivation refused, stop reports failure and prints the error to stderr. Rendering
  // still stops, as the checks after it show.
  EXPECT_FALSE(engine().stop(&error));
  const std::string printed = testing::internal::GetCapturedStderr();
  session_->refuse(Refusal::Deactivate, false);
  ASSERT_TRUE(error);
  EXPECT_NE(printed.find("AudioEngine: " + error->localizedDescription()), std::string::npos) << printed;
  EXPECT_FALSE(engine().isRunning());
  EXPECT_EQ(heard(), 0.0f);
}

TEST_F(EngineFlowTest, StartFailures) {
  auto a = makePlayer(fixture("a.wav"), true);
  foundation::NSErrorPtr error;
  auto timePitch = audio::TimePitch::create(a);
  // The output is set while stopped, so each start below is the first start with the new graph.
  ASSERT_TRUE(engine().stop(&error));
  engine().setOutput(timePitch);
  a->play();
  struct Case {
    const char* name;
    Refusal failing;
  };
  for (const Case c : {Case{"the session's category cannot be set", Refusal::SetCategory},
                       Case{"the session cannot be activated", Refusal::Activate}}) {
    SCOPED_TRACE(c.name);
    session_->refuse(c.failing, true);
    error.reset();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(engine().start(&error));
    // The session prints its own line to stdout on a refusal, which is captured and dropped.
    testing::internal::GetCapturedStdout();  // the session's own diagnostic line
    EXPECT_TRUE(error);
    EXPECT_FALSE(engine().isRunning());
    EXPECT_EQ(heard(), 0.0f);
    session_->refuse(c.failing, false);
  }
  // With both refusals lifted, the same output starts and player a is heard.
  ASSERT_TRUE(engine().start(&error));
  EXPECT_EQ(heard(), 0.25f);
}

TEST_F(EngineFlowTest, OutputKeepsThePreviousConnectionWhenTheSessionCannotBeSet) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  const auto mixer = engine().outputMixer();

  auto b = makePlayer(fixture("b.wav"), true);
  b->play();
  // Refusing activation while the engine runs makes setOutput fail, so the first mixer, and with
  // it player a, must stay connected.
  session_->refuse(Refusal::Activate, true);
  testing::internal::CaptureStdout();
  engine().setOutput(audio::TimePitch::create(b));
  const std::string printed = testing::internal::GetCapturedStdout();
  session_->refuse(Refusal::Activate, false);
  EXPECT_FALSE(printed.empty());  // the session's own diagnostic line
  EXPECT_EQ(engine().outputMixer(), mixer);
  EXPECT_EQ(heard(), 0.25f);
}

TEST_F(EngineFlowTest, ReplacedGraphsAreFreedOffTheAudioThread) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  // Weak references only observe, so expiry shows when the engine has let go of the old graph.
  std::weak_ptr<audio::AudioPlayer> first = a;
  std::weak_ptr<audio::Mixer> firstMixer = engine().outputMixer();
  heard();
  a.reset();

  auto b = makePlayer(fixture("b.wav"), true);
  auto timePitch = audio::TimePitch::create(b);
  // The engine keeps the graph it replaced as one retired graph while rendering goes on, so the
  // old player is still alive here.
  engine().setOutput(timePitch);  // swapped while rendering: kept until a block has passed
  b->play();
  EXPECT_FALSE(first.expired());
  EXPECT_EQ(engine().retiredGraphCount(), 1u);
  heard();
  // After a block has rendered, draining the main queue frees the retired graph. waitOnMainLoop
  // gives it about a second.
  EXPECT_TRUE(waitOnMainLoop([&] { return firstMixer.expired(); }));  // freed by the main loop
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(engine().retiredGraphCount(), 0u);
}

TEST_F(EngineFlowTest, RenderCountersCountBlocks) {
  auto a = makePlayer(fixture("a.wav"), true);
  playThrough(a, 1.0);
  const auto before = engine().renderCounters().blocks;
  // A single pull of ten blocks' worth of frames must count as ten blocks.
  pull(kBlock * 10);
  EXPECT_EQ(engine().renderCounters().blocks - before, 10u);
}

}  // namespace
}  // namespace enginetest
