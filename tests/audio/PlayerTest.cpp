// The buffered file player: volume, stop, looping and its completion handler.
#include <atomic>
#include <cmath>

#include "EngineTestSupport.h"
#include "audio/AudioEngine.h"

namespace enginetest {
namespace {

// Half a second at kRate (48000 Hz), so ending and looping happen within a few pulls.
constexpr std::int64_t kFrames = 24000;

// 500 Hz at 48000 Hz is 96 samples a cycle, so 24000 frames hold exactly 250 cycles. The right
// channel is the negated left, so the two channels differ.
void toneFrame(std::int64_t i, float* f) {
  f[0] = 0.25f * static_cast<float>(std::sin(2 * M_PI * 500.0 * static_cast<double>(i) / kRate));
  f[1] = -f[0];
}

class PlayerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    writeWav(fixture("tone.wav"), kRate, 2, kFrames, toneFrame);
  }
};

TEST_F(PlayerTest, VolumeScalesTheOutputAtAnyRate) {
  struct Case {
    double rate;
    double volume;
    double gain;
  };
  // Each case renders an unmuted reference at the same rate, then the same file at the given
  // volume. A volume of -1 is expected to clamp to 0, as the check on volume() shows.
  for (const Case c : {Case{1.0, 0.0, 0.0}, Case{1.0, -1.0, 0.0}, Case{1.0, 2.0, 2.0}, Case{1.0, 0.5, 0.5},
                       Case{1.5, 0.0, 0.0}, Case{1.5, 2.0, 2.0}, Case{0.25, 2.0, 2.0}}) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + " volume " + std::to_string(c.volume));
    auto reference = makePlayer(fixture("tone.wav"), true);
    playThrough(reference, c.rate);
    const Stereo unity = pull(4 * kFrames);

    auto player = makePlayer(fixture("tone.wav"), true);
    player->setVolume(c.volume);
    EXPECT_EQ(player->volume(), c.volume > 0 ? c.volume : 0.0);
    playThrough(player, c.rate);
    const Stereo scaled = pull(4 * kFrames);
    // Measuring from kFrames skips the first half second of each four-file render, so only the
    // steady part is compared.
    const double level = rms(unity.left, kFrames, unity.size());
    ASSERT_GT(level, 0.1);
    EXPECT_NEAR(rms(scaled.left, kFrames, scaled.size()) / level, c.gain, 0.01);
    EXPECT_NEAR(rms(scaled.right, kFrames, scaled.size()) / level, c.gain, 0.01);
  }
}

TEST_F(PlayerTest, StopIsSilentFromTheNextBlockAndEndsPlayingAtOnce) {
  for (double rate : {1.0, 0.5, 4.0, 32.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto player = makePlayer(fixture("tone.wav"), true);
    playThrough(player, rate);
    EXPECT_TRUE(player->isPlaying());
    // 40 blocks of 128 are 5120 frames.
    ASSERT_GT(rms(pull(kBlock * 40).left, 0, kBlock * 40), 0.1);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    const Stereo after = pull(kBlock * 40);
    // A quiet run as long as the whole render means every frame after stop stayed below 1e-9.
    EXPECT_EQ(longestQuietRun(after, 0, 1e-9f), after.size());
    EXPECT_TRUE(audio::AudioEngine::shared().isRunning());  // stopping a player leaves the engine alone
  }
}

TEST_F(PlayerTest, LoopingSettingBeforePlayIsOnlyASetting) {
  auto player = makePlayer(fixture("tone.wav"), false);
  EXPECT_FALSE(player->looping());
  player->setLooping(true);
  EXPECT_TRUE(player->looping());
  EXPECT_FALSE(player->isPlaying());
  player->stop();  // stopping a player that does not play changes nothing
  EXPECT_FALSE(player->isPlaying());
}

// Each case plays, pulls `passes` passes' worth of output, may switch looping off, pulls two more
// passes, and expects the handler to have run `runs` times.
TEST_F(PlayerTest, CompletionHandlerRunsOnlyWhenPlaybackEndsByItself) {
  struct Case {
    const char* name;
    bool looping;
    bool switchOff;
    bool stopEarly;
    int runs;
  };
  for (const Case c : {Case{"stopped before its end", false, false, true, 0}, Case{"once, no looping", false, false, false, 1},
                       Case{"looping goes on", true, false, false, 0},
                       Case{"looping told to end", true, true, false, 1},
                       Case{"stopped before its end", false, false, true, 0}}) {
    SCOPED_TRACE(c.name);
    std::atomic<int> runs{0};
    std::thread::id ranOn;
    auto player = makePlayer(fixture("tone.wav"), c.looping, [&] {
      ranOn = std::this_thread::get_id();
      ++runs;
    });
    playThrough(player, 1.0);
    if (c.stopEarly) {
      // Stopping early plays 12000 frames, half the file. Otherwise 60000 frames, two and a half
      // passes, are played: a non-looping player has ended, and a looping one is mid-pass when
      // looping is switched off. The next 48000 frames let it reach its end.
      pull(kFrames / 2);
      player->stop();
    } else {
      pull(5 * kFrames / 2);
    }
    if (c.switchOff) player->setLooping(false);
    pull(2 * kFrames);
    if (c.runs > 0) {
      EXPECT_TRUE(waitOnMainLoop([&] { return runs.load() > 0; }));
      EXPECT_EQ(ranOn, std::this_thread::get_id());  // the main thread's loop ran it
      EXPECT_FALSE(player->isPlaying());
    } else {
      // With no run expected, the wait uses its whole time, so a late handler still gets its
      // chance to run before the count is checked.
      waitOnMainLoop([] { return false; });
      EXPECT_EQ(player->isPlaying(), c.looping && !c.stopEarly);
    }
    EXPECT_EQ(runs.load(), c.runs);
  }
}

TEST_F(PlayerTest, PlayAfterTheEndStartsAgainFromTheStart) {
  std::atomic<int> runs{0};
  auto player = makePlayer(fixture("tone.wav"), false, [&] { ++runs; });
  playThrough(player, 1.0);
  // 48000 frames are twice the file, so the first play has ended by itself.
  pull(2 * kFrames);
  EXPECT_FALSE(player->isPlaying());
  player->play();
  EXPECT_TRUE(player->isPlaying());
  const Stereo again = pull(kFrames / 2);
  float expected[2];
  // At rate 1.0 the output must equal the generator exactly from frame 0, which shows the replay
  // began at the start of the file.
  for (std::size_t k = 0; k < again.size(); ++k) {
    toneFrame(static_cast<std::int64_t>(k), expected);
    ASSERT_EQ(again.left[k], expected[0]) << k;
  }
  // These frames finish the second pass (12000 remain), so the handler's count reaches 2.
  pull(kFrames);
  EXPECT_TRUE(waitOnMainLoop([&] { return runs.load() == 2; }));
}

}  // namespace
}  // namespace enginetest
