// The time-pitch stage fed by a looping player: exactness at the file's own speed, seams at every
// speed, the length of a pass, the pitch of a tone.
#include <cmath>

#include "EngineTestSupport.h"
#include "audio/AudioEngine.h"

namespace enginetest {
namespace {

constexpr std::int64_t kRampFrames = 4800;

// Sample value follows the frame index, opposite in sign on the right: a wrong loop position,
// a dropped or repeated frame, or channel bleed all show as a mismatch.
void rampFrame(std::int64_t i, float* frame) {
  frame[0] = 0.5f * static_cast<float>(i + 1) / kRampFrames;
  frame[1] = -frame[0];
}

using TimePitchTest = EngineTest;

TEST_F(TimePitchTest, AtRateOneTheOutputIsTheFileRepeatedFromTheFirstFrame) {
  writeWav(fixture("ramp.wav"), kRate, 2, kRampFrames, rampFrame);
  auto player = makePlayer(fixture("ramp.wav"), true);
  ASSERT_TRUE(player);
  playThrough(player, 1.0);

  const Stereo out = pull(4 * kRampFrames + 1000);  // four seams
  float expected[2];
  for (std::size_t k = 0; k < out.size(); ++k) {
    rampFrame(static_cast<std::int64_t>(k) % kRampFrames, expected);
    ASSERT_EQ(out.left[k], expected[0]) << "frame " << k;
    ASSERT_EQ(out.right[k], expected[1]) << "frame " << k;
  }
}

TEST_F(TimePitchTest, PlayAgainAfterStopStartsOnTimeAtTheFirstFrame) {
  writeWav(fixture("ramp.wav"), kRate, 2, kRampFrames, rampFrame);
  auto player = makePlayer(fixture("ramp.wav"), true);
  ASSERT_TRUE(player);
  playThrough(player, 1.0);
  pull(kRampFrames + 3000);
  player->stop();
  pull(1000);
  player->play();
  const Stereo out = pull(2 * kRampFrames);
  float expected[2];
  for (std::size_t k = 0; k < out.size(); ++k) {
    rampFrame(static_cast<std::int64_t>(k) % kRampFrames, expected);
    ASSERT_EQ(out.left[k], expected[0]) << "frame " << k;
  }
}

// A tone in quadrature (sine left, cosine right) is never near zero on both channels at once, so
// any run of quiet frames is a gap made by the engine.
TEST_F(TimePitchTest, NoSilenceLongerThanAMillisecondAtAnySeamAtAnyRate) {
  constexpr std::int64_t kFrames = 12000;  // 0.25 s, a whole number of cycles of 400 Hz
  writeWav(fixture("tone.wav"), kRate, 2, kFrames, [](std::int64_t i, float* f) {
    const double phase = 2 * M_PI * 400.0 * static_cast<double>(i) / kRate;
    f[0] = 0.5f * static_cast<float>(std::sin(phase));
    f[1] = 0.5f * static_cast<float>(std::cos(phase));
  });
  for (double rate : {1.0 / 32, 1.0 / 8, 0.5, 1.0, 1.5, 2.0, 8.0, 20.0, 32.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto player = makePlayer(fixture("tone.wav"), true);
    ASSERT_TRUE(player);
    playThrough(player, rate);
    // Three seams and a little more at this speed.
    const auto frames = static_cast<std::size_t>(3.2 * kFrames / rate) + 4096;
    const Stereo out = pull(frames);
    EXPECT_LE(longestQuietRun(out, 0, 0.02f), static_cast<std::size_t>(kRate / 1000));
    EXPECT_GE(player->passesCompleted(), 3u);
    EXPECT_EQ(audio::AudioEngine::shared().renderCounters().underruns, 0u);
  }
}

// The first fifth of the file is loud, the rest quiet; the loud stretch's rising edge marks the
// start of every pass at the output.
TEST_F(TimePitchTest, OnePassLastsTheFileLengthDividedByTheRate) {
  constexpr std::int64_t kFrames = 24000;  // 0.5 s
  writeWav(fixture("marked.wav"), kRate, 2, kFrames, [](std::int64_t i, float* f) {
    const float level = i < kFrames / 5 ? 0.8f : 0.1f;
    f[0] = f[1] = level * static_cast<float>(std::sin(2 * M_PI * 500.0 * static_cast<double>(i) / kRate));
  });
  struct Case {
    double rate;
    int passes;
  };
  for (const Case c : {Case{0.25, 3}, Case{0.5, 4}, Case{2.0, 8}, Case{4.0, 12}}) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    auto player = makePlayer(fixture("marked.wav"), true);
    ASSERT_TRUE(player);
    playThrough(player, c.rate);
    const double pass = kFrames / c.rate;
    const Stereo out = pull(static_cast<std::size_t>(pass * (c.passes + 0.5)));
    // Envelope: mean magnitude over 10 ms of the file's own time; rising edges through the middle
    // level, at most one per half pass.
    const auto window = static_cast<std::size_t>(480 / c.rate);
    std::vector<double> edges;
    double sum = 0;
    bool loud = false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      sum += std::fabs(out.left[i]);
      if (i >= window) sum -= std::fabs(out.left[i - window]);
      const double level = sum / static_cast<double>(window);
      const bool farEnough = edges.empty() || static_cast<double>(i) - edges.back() > pass / 2;
      if (!loud && level > 0.3 && farEnough) edges.push_back(static_cast<double>(i));
      if (level > 0.3) loud = true;
      if (level < 0.2) loud = false;
    }
    ASSERT_GE(edges.size(), static_cast<std::size_t>(c.passes));
    const double measured = (edges.back() - edges.front()) / static_cast<double>(edges.size() - 1);
    EXPECT_NEAR(measured, pass, pass * 0.01);
  }
}

// Above 9x the grain skipper thins the input first; its joins must not bend the pitch either.
TEST_F(TimePitchTest, ToneKeepsItsPitchWithinFiveCents) {
  // 441 Hz at 44.1 kHz: exactly 100 frames a cycle, so the loop is seamless; the engine runs at
  // 48 kHz, so the player's conversion is part of what is checked.
  constexpr std::int64_t kFrames = 44100;
  writeWav(fixture("a441.wav"), 44100, 1, kFrames, [](std::int64_t i, float* f) {
    f[0] = 0.5f * static_cast<float>(std::sin(2 * M_PI * static_cast<double>(i) / 100.0));
  }, true);
  for (double rate : {1.0 / 8, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 12.0, 16.0, 32.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto player = makePlayer(fixture("a441.wav"), true);
    ASSERT_TRUE(player);
    playThrough(player, rate);
    const Stereo out = pull(static_cast<std::size_t>(1.3 * kRate));
    const double hz = frequencyByZeroCrossings(out.left, static_cast<std::size_t>(0.2 * kRate), out.size(), kRate);
    EXPECT_NEAR(1200.0 * std::log2(hz / 441.0), 0.0, 5.0) << hz << " Hz";
  }
}

TEST_F(TimePitchTest, RateIsHeldWithinItsRange) {
  writeWav(fixture("ramp.wav"), kRate, 2, kRampFrames, rampFrame);
  auto timePitch = audio::TimePitch::create(makePlayer(fixture("ramp.wav"), true));
  struct Case {
    double given, held;
  };
  for (const Case c : {Case{0.0, 0.03125}, Case{-3.0, 0.03125}, Case{0.01, 0.03125}, Case{0.75, 0.75},
                       Case{1.0, 1.0}, Case{40.0, 32.0}, Case{NAN, 0.03125}}) {
    timePitch->setRate(c.given);
    EXPECT_EQ(timePitch->rate(), c.held) << "given " << c.given;
  }
  EXPECT_EQ(timePitch->pitch(), 0.0);
  EXPECT_EQ(timePitch->overlap(), 8.0);
}

// A stage prepared before its player plays runs the stretcher through its start ahead, on the
// loop read directly; one whose player already plays starts it in the first block. Both must
// give the same output: same frames of the loop, at the player's volume, across its seam (the
// loop is shorter than what is read ahead at the higher rates).
TEST_F(TimePitchTest, StartRunAheadSoundsTheSameAsAStartInTheFirstBlock) {
  constexpr std::int64_t kFrames = 9000;
  writeWav(fixture("mix.wav"), kRate, 2, kFrames, [](std::int64_t i, float* f) {
    const double t = static_cast<double>(i) / kRate;
    const double burst = (i % 3000) < 600 ? std::sin(static_cast<double>(i) * 1.7) * std::sin(static_cast<double>(i) * 0.37) : 0.0;
    f[0] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330 * t) + 0.4 * burst);
    f[1] = static_cast<float>(0.3 * std::cos(2 * M_PI * 550 * t) - 0.4 * burst);
  });
  for (double rate : {0.5, 1.0, 2.0, 8.0, 20.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    Stereo outputs[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
      auto player = makePlayer(fixture("mix.wav"), true);
      ASSERT_TRUE(player);
      player->setVolume(0.5);
      if (ahead == 0) player->play();  // playing before the stage is prepared: nothing run ahead
      auto timePitch = playThrough(player, rate);
      outputs[ahead] = pull(24000);
    }
    float worst = 0;
    for (std::size_t i = 0; i < outputs[0].size(); ++i) {
      worst = std::max({worst, std::fabs(outputs[0].left[i] - outputs[1].left[i]),
                        std::fabs(outputs[0].right[i] - outputs[1].right[i])});
    }
    EXPECT_LT(worst, 1e-4f);
  }
}

// A change of rate while playing must not step the waveform: the largest frame-to-frame change
// around the switch stays of the order of the tone's own slope.
TEST_F(TimePitchTest, RateChangeWhilePlayingMakesNoClick) {
  constexpr std::int64_t kFrames = 48000;
  writeWav(fixture("tone.wav"), kRate, 2, kFrames, [](std::int64_t i, float* f) {
    f[0] = f[1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 200.0 * static_cast<double>(i) / kRate));
  });
  const double slope = 0.5 * 2 * M_PI * 200.0 / kRate;
  struct Case {
    double from, to;
  };
  for (const Case c : {Case{1.0, 1.25}, Case{1.0, 0.5}, Case{0.5, 2.0}, Case{2.0, 16.0}, Case{16.0, 1.0}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    auto player = makePlayer(fixture("tone.wav"), true);
    ASSERT_TRUE(player);
    auto timePitch = playThrough(player, c.from);
    const Stereo before = pull(9600);
    timePitch->setRate(c.to);
    const Stereo after = pull(4800);
    float worst = std::fabs(after.left[0] - before.left.back());
    for (std::size_t i = 1; i < after.size(); ++i) worst = std::max(worst, std::fabs(after.left[i] - after.left[i - 1]));
    EXPECT_LT(worst, 4 * slope);
  }
}

// The player's volume reaches everything the stage plays: the stretched signal and the hits it
// splices in from the loop. Turned down to nothing while playing, the output falls silent.
TEST_F(TimePitchTest, VolumeTurnedToNothingSilencesTheSplicedHitsToo) {
  constexpr std::int64_t kFrames = 24000;
  writeWav(fixture("hits.wav"), kRate, 2, kFrames, [](std::int64_t i, float* f) {
    const std::int64_t k = i % 6000;  // a hit every 125 ms, after silence
    f[0] = f[1] = k >= 3000 && k < 3600 ? 0.5f * static_cast<float>(std::sin(static_cast<double>(k) * 0.9)) : 0.0f;
  });
  const auto loudest = [](const Stereo& out) {
    float most = 0;
    for (std::size_t i = 0; i < out.size(); ++i) most = std::max({most, std::fabs(out.left[i]), std::fabs(out.right[i])});
    return most;
  };
  for (double rate : {0.5, 2.0, 8.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    auto player = makePlayer(fixture("hits.wav"), true);
    ASSERT_TRUE(player);
    playThrough(player, rate);
    ASSERT_GT(loudest(pull(48000)), 0.1f);
    player->setVolume(0.0);
    pull(9600);  // what the stretcher held at the old volume
    EXPECT_LT(loudest(pull(48000)), 1e-6f);
  }
}

// Four bursts of noise, each with an instant attack after silence. At any speed from 1/2 to 8,
// and after the speed changes while playing (at once, or in steps as a slider moves), every attack comes out as the file's own samples
// (5 ms of them, exactly), once per pass, with silence before it: nothing of the hit is smeared
// ahead of it.
TEST_F(TimePitchTest, AttacksArePlayedUntouchedOncePerPassWithSilenceBefore) {
  constexpr std::int64_t kFrames = 96000;  // 2 s
  constexpr std::int64_t kSpacing = kFrames / 4;
  std::vector<float> file(kFrames);
  std::uint32_t seed = 99;
  for (std::int64_t i = 0; i < kFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = static_cast<double>(i % kSpacing - kSpacing / 2) / kRate;
    const double noise = (seed >> 8) / double(1u << 23) - 1.0;
    file[i] = t < 0 || t > 0.15 ? 0.0f : static_cast<float>(0.5 * noise * std::exp(-t / 0.04));
  }
  writeWav(fixture("bursts.wav"), kRate, 2, kFrames, [&](std::int64_t i, float* f) { f[0] = f[1] = file[i]; });
  constexpr std::size_t kKept = 240;  // 5 ms
  // `steps` changes of rate, 5 ms apart, lead from `from` to `to`, as a slider moves.
  struct Case {
    double from, to;
    int steps;
  };
  for (const Case c : {Case{0.5, 0.5, 0}, Case{2, 2, 0}, Case{4, 4, 0}, Case{8, 8, 0}, Case{1, 2, 1}, Case{4, 0.5, 1},
                       Case{2, 8, 1}, Case{8, 1.5, 1}, Case{1, 4, 30}, Case{6, 0.5, 40}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " in " + std::to_string(c.steps));
    auto player = makePlayer(fixture("bursts.wav"), true);
    ASSERT_TRUE(player);
    const auto& attacks = player->buffer().attacks;
    ASSERT_EQ(attacks.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(attacks[k].frame, kSpacing * k + kSpacing / 2, 48) << k;
    auto timePitch = playThrough(player, c.from);
    if (c.steps > 0) {
      pull(static_cast<std::size_t>(0.6 * kFrames / c.from));
      for (int k = 1; k <= c.steps; ++k) {
        timePitch->setRate(c.from * std::pow(c.to / c.from, static_cast<double>(k) / c.steps));
        if (k < c.steps) pull(240);
      }
    }
    const double pass = kFrames / c.to;
    // Quiet before each hit at the output: most of the file's silence before it (350 ms at its
    // own speed), at most 40 ms. A hit spliced where the stretched one is not leaves that one
    // sounding there.
    const auto quietBefore = static_cast<std::size_t>(std::min(0.04, 0.6 * 0.35 / c.to) * kRate);
    // The stretcher follows a change after its own delay; the hits are checked from 150 ms on.
    const std::size_t settle = c.steps > 0 ? static_cast<std::size_t>(0.15 * kRate) : 0;
    const Stereo out = pull(static_cast<std::size_t>(2.2 * pass) + settle + 4800);
    for (const auto& attack : attacks) {
      const float* hit = &file[static_cast<std::size_t>(attack.frame)];
      std::vector<std::size_t> found;
      for (std::size_t j = std::max(quietBefore + 48, settle); j + kKept < out.size(); ++j) {
        if (out.left[j] != hit[0] || !std::equal(hit, hit + kKept, out.left.begin() + static_cast<std::ptrdiff_t>(j))) continue;
        found.push_back(j);
        float before = 0;
        for (std::size_t i = j - 48 - quietBefore; i < j - 48; ++i) before = std::max(before, std::fabs(out.left[i]));
        EXPECT_LT(before, 0.005f) << "ahead of the hit at output frame " << j;
        EXPECT_TRUE(std::equal(hit, hit + kKept, out.right.begin() + static_cast<std::ptrdiff_t>(j)));
      }
      // Two passes fit in the output after the change: the hit once in each, never twice in one.
      EXPECT_GE(found.size(), 2u) << "attack at " << attack.frame;
      for (std::size_t n = 1; n < found.size(); ++n) EXPECT_GT(static_cast<double>(found[n] - found[n - 1]), 0.9 * pass);
    }
  }
}

}  // namespace
}  // namespace enginetest
