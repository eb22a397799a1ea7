// The engine on a real JACK server: a recorder connected to the output keeps its connection and
// its sound across every stop and start of the engine.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "EngineTestSupport.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioSettings.h"

namespace enginetest {
namespace {

// A JACK client with one input port that keeps the loudest sample it has received.
class Recorder {
 public:
  bool open() {
    client_ = jack_client_open("engine-recorder", JackNoStartServer, nullptr);
    if (!client_) return false;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Recorder::process, this);
    return port_ && jack_activate(client_) == 0;
  }
  ~Recorder() {
    if (client_) jack_client_close(client_);
  }
  bool connectFrom(const std::string& source) {
    return jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
  }
  bool connectedTo(const std::string& source) const { return jack_port_connected_to(port_, source.c_str()) != 0; }
  void resetPeak() { peak_.store(0.0f); }
  float peak() const { return peak_.load(); }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto* recorder = static_cast<Recorder*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder->port_, frames));
    float peak = recorder->peak_.load();
    for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(in[i]));
    recorder->peak_.store(peak);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<float> peak_{0.0f};
};

class JackEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
    if (!server) GTEST_SKIP() << "no JACK server (VANTREL_TEST_JACK_SERVER)";
    setenv("JACK_DEFAULT_SERVER", server, 1);
    setenv("VANTREL_AUDIO", "jack", 1);
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
    dir_ = std::filesystem::temp_directory_path() / ("vantrel-jack-engine-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
    unsetenv("VANTREL_AUDIO");
    std::filesystem::remove_all(dir_);
  }
  static bool waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  std::filesystem::path dir_;
};

TEST_F(JackEngineTest, RecorderStaysConnectedAndHearsTheLoopAcrossEveryTap) {
  const auto path = dir_ / "tone.wav";
  writeWav(path, 44100, 2, 44100, [](std::int64_t i, float* f) {
    f[0] = f[1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100));
  });
  foundation::NSErrorPtr error;
  ASSERT_TRUE(audio::AudioSettings::updateSessionFromSettings(&error)) << error->description();
  auto* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  ASSERT_EQ(device->kind(), audio::OutputBackend::Kind::Jack);
  const auto ports = audio::AudioEngine::shared().engine()->outputNode()->audioUnit()->outputPortNames();
  ASSERT_EQ(ports.size(), 2u);

  Recorder recorder;
  ASSERT_TRUE(recorder.open());
  ASSERT_TRUE(recorder.connectFrom(ports[0]));

  auto& engine = audio::AudioEngine::shared();
  std::shared_ptr<audio::AudioPlayer> player;
  for (int tap = 0; tap < 3; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(path), &error);
    ASSERT_TRUE(file);
    if (player) player->stop();
    player = audio::AudioPlayer::create(file, false, false, nullptr, &error);
    ASSERT_TRUE(player);
    player->setLooping(true);
    auto timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
    timePitch->setRate(tap == 1 ? 0.5 : 1.0);
    ASSERT_TRUE(engine.stop(&error));
    engine.setOutput(timePitch);
    ASSERT_TRUE(engine.start(&error)) << error->description();
    player->play();

    recorder.resetPeak();
    EXPECT_TRUE(waitFor([&] { return recorder.peak() > 0.3f; })) << "peak " << recorder.peak();
    EXPECT_TRUE(recorder.connectedTo(ports[0]));
    EXPECT_EQ(audio::AVAudioSession::sharedInstance()->outputBackend(), device);
    EXPECT_EQ(audio::AudioEngine::shared().engine()->outputNode()->audioUnit()->outputPortNames(), ports);
  }
  // The player's stop silences the output while the engine keeps running.
  player->stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  recorder.resetPeak();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(recorder.peak(), 0.0f);
  EXPECT_TRUE(engine.isRunning());
}

}  // namespace
}  // namespace enginetest
