/*
 * Helpers shared by the engine and audio-file tests. writeWav makes WAV fixtures with libsndfile
 * from a per-frame callback, and three measures read the rendered signal: zero-crossing frequency,
 * the longest quiet run and RMS. The EngineTest fixture resets the shared engine, installs a
 * refusing session and hands it an offline null backend. Nothing renders until a test pulls from
 * device_, so each test decides exactly which blocks are rendered and when. playThrough runs the
 * stop, setOutput, start, play order that the application uses, and waitOnMainLoop drains the main
 * queue, where deferred work such as freeing replaced graphs runs.
 */
#include "EngineTestSupport.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioSettings.h"
#include "foundation/MainQueue.h"

namespace enginetest {

// Frames are built as interleaved floats. With pcm16 libsndfile stores them as 16-bit samples,
// otherwise as floats. The rate is cast to int, so 44101.0 is written as 44101. A failed ASSERT
// here returns only from this helper.
void writeWav(const std::filesystem::path& path, double rate, int channels, std::int64_t frames,
              const FrameFunction& frame, bool pcm16) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> data(static_cast<std::size_t>(frames) * channels);
  // The callback writes one value per channel at offset i * channels. For example, frame 3 of a
  // stereo file fills elements 6 and 7.
  for (std::int64_t i = 0; i < frames; ++i) frame(i, &data[static_cast<std::size_t>(i) * channels]);
  ASSERT_EQ(sf_writef_float(file, data.data(), frames), frames);
  sf_close(file);
}

// Counts upward crossings between from and to and places each one between samples by linear
// interpolation. For example, -0.1 then 0.3 gives a crossing a quarter of a sample after the
// first. With n crossings, n - 1 whole cycles span last - first samples: 11 crossings over 4800
// samples at 48000 Hz give 10 * 48000 / 4800 = 100 Hz. Fewer than two crossings give 0.
double frequencyByZeroCrossings(const std::vector<float>& x, std::size_t from, std::size_t to, double rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / (last - first);
}

// A frame counts as quiet only if both channels are below the threshold, and any louder frame
// restarts the run at zero.
std::size_t longestQuietRun(const Stereo& s, std::size_t from, float threshold) {
  std::size_t longest = 0, run = 0;
  for (std::size_t i = from; i < s.size(); ++i) {
    const bool quiet = std::fabs(s.left[i]) < threshold && std::fabs(s.right[i]) < threshold;
    run = quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Covers the frames from `from` up to but not including `to`, with the squares summed in double.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The engine is reset before the session is replaced. The backend is owned by the session, and
// device_ keeps only a raw pointer to it. The settings are pushed last, with the test backend
// already in place.
void EngineTest::SetUp() {
  audio::AudioEngine::shared().resetForTesting();
  session_ = testsupport::RefusingSession::install();
  audio::AudioSettings::resetForTesting();
  auto device = std::make_unique<audio::NullBackend>(kRate, kBlock, audio::NullBackend::Mode::Offline);
  device_ = device.get();
  session_->useBackendForTesting(std::move(device));
  foundation::NSErrorPtr error;
  ASSERT_TRUE(audio::AudioSettings::updateSessionFromSettings(&error)) << error->description();
}

void EngineTest::TearDown() {
  audio::AudioEngine::shared().resetForTesting();
  // Runs work posted to the main queue, such as freeing retired graphs, before the next test
  // starts.
  foundation::drainMainQueue();
}

Stereo EngineTest::pull(std::size_t frames) {
  Stereo s;
  s.left.resize(frames);
  s.right.resize(frames);
  float* out[2] = {s.left.data(), s.right.data()};
  // One device pull renders `frames` frames into the two planar buffers.
  device_->pull(out, static_cast<std::uint32_t>(frames));
  return s;
}

// Pulls whole blocks into scratch buffers and checks done before each one. A limit that is not a
// multiple of kBlock is rounded up to the next multiple. The returned count tells how many frames
// it took.
std::size_t EngineTest::pullUntil(const std::function<bool()>& done, std::size_t limitFrames) {
  std::vector<float> l(kBlock), r(kBlock);
  float* out[2] = {l.data(), r.data()};
  std::size_t pulled = 0;
  while (!done() && pulled < limitFrames) {
    device_->pull(out, kBlock);
    pulled += kBlock;
  }
  return pulled;
}

// Failures are non-fatal expectations that return null, so the calling test decides whether to
// stop with ASSERT.
std::shared_ptr<audio::AudioPlayer> EngineTest::makePlayer(const std::filesystem::path& path, bool looping,
                                                           std::function<void()> completion) {
  foundation::NSErrorPtr error;
  auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(path), &error);
  EXPECT_TRUE(file) << (error ? error->description() : "");
  if (!file) return nullptr;
  auto player = audio::AudioPlayer::create(file, false, false, std::move(completion), &error);
  EXPECT_TRUE(player) << (error ? error->description() : "");
  if (player) player->setLooping(looping);
  return player;
}

// The engine is stopped before the output is swapped and started before the player plays, so
// rendering begins with the new graph and a running player.
std::shared_ptr<audio::TimePitch> EngineTest::playThrough(const std::shared_ptr<audio::AudioPlayer>& player,
                                                          double rate) {
  auto timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
  timePitch->setRate(rate);
  auto& engine = audio::AudioEngine::shared();
  foundation::NSErrorPtr error;
  EXPECT_TRUE(engine.stop(&error));
  engine.setOutput(timePitch);
  EXPECT_TRUE(engine.start(&error)) << (error ? error->description() : "");
  player->play();
  return timePitch;
}

// Up to 200 rounds of draining and 5 ms sleeps, about one second. The final drain and recheck
// count a condition that only the last drain brought about.
bool EngineTest::waitOnMainLoop(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    foundation::drainMainQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  foundation::drainMainQueue();
  return done();
}

}  // namespace enginetest
