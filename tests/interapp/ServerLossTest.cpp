// The output when the JACK server goes away and comes back, against a server of the test's own:
// the loop goes on on the next device, the panel shows nothing connected, and the first tap after
// a server is back returns the output to JACK with its ports, metadata and default connections.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/metadata.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "JackRecorder.h"
#include "LoopsController.h"
#include "TemporaryDirectory.h"
#include "TestEnvironment.h"
#include "TestJackServer.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioUnit.h"
#include "audio/TimePitch.h"
#include "foundation/MainQueue.h"
#include "foundation/NSURL.h"
#include "interapp/ConnectionPanel.h"
#include "interapp/InterAppAudioController.h"
#include "interapp/PortPublisher.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

using audio::OutputBackend;
using Clock = std::chrono::steady_clock;

/// Turns the main loop until `done` holds or ten seconds pass.
bool turnMainLoopUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done() && Clock::now() < deadline) {
    foundation::drainMainQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class ServerLoss : public testing::Test {
 protected:
  void SetUp() override {
    if (!ui::UIApplication::initializeToolkit()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(server_.start()) << "jackd did not start:\n" << server_.log();
    setenv("JACK_DEFAULT_SERVER", server_.name().c_str(), 1);
    unsetenv("VANTREL_AUDIO");  // the usual order: JACK, ALSA, null
    unsetenv("VANTREL_JACK_CONNECT");
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
    writeTone();
    ASSERT_TRUE(audio::AVAudioSession::sharedInstance()->setActiveWithOptions(true, 0, nullptr));
    window_ = std::make_shared<ui::UIWindow>();
    ui::UIApplication::sharedApplication()->setKeyWindow(window_);
    controller_ = interapptest::loopsController();
    ASSERT_TRUE(controller_);
    ASSERT_EQ(controller_->senderPorts().size(), 1u);
    controller_->setConnectionPanelPosition(interapp::ConnectionPanelPosition::Right);
    foundation::drainMainQueue();
  }
  void TearDown() override {
    player_.reset();
    controller_.reset();
    window_.reset();
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
  }

  void writeTone() {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(tone_.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    std::vector<float> data(2 * 48000);
    for (std::size_t i = 0; i < 48000; ++i)
      data[2 * i] = data[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 480.0 * static_cast<double>(i) / 48000));
    sf_writef_float(file, data.data(), 48000);
    sf_close(file);
  }

  /// What a tap on a loop does: a new looping player and time-pitch node, the engine stopped, its
  /// output set, started, and the player playing.
  bool tap() {
    foundation::NSErrorPtr error;
    auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(tone_), &error);
    if (!file) return false;
    if (player_) player_->stop();
    auto player = audio::AudioPlayer::create(file, false, false, nullptr, &error);
    if (!player) return false;
    player->setLooping(true);
    auto timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
    auto& engine = audio::AudioEngine::shared();
    if (!engine.stop(&error)) return false;
    engine.setOutput(timePitch);
    if (!engine.start(&error)) return false;
    player->play();
    player_ = player;
    return true;
  }
  /// Whether the player's position moves within ten seconds.
  bool playerMoves() const {
    const std::int64_t from = player_->position();
    return turnMainLoopUntil([&] { return player_->position() != from; });
  }
  static OutputBackend* device() { return audio::AVAudioSession::sharedInstance()->outputBackend(); }
  interapp::ConnectionPanel* panel() const { return dynamic_cast<interapp::ConnectionPanel*>(window_->edgePanel()); }

  interapptest::TestJackServer server_{"loss"};
  interapptest::FixtureBundle bundle_{interapptest::componentXml("aurg", "vnlp", "Vtrl", "Loops", 3)};
  testsupport::TemporaryDirectory directory_{"vt-loss-"};
  const std::string tone_ = (directory_ / "tone.wav").string();
  std::shared_ptr<ui::UIWindow> window_;
  std::shared_ptr<interapp::InterAppAudioController> controller_;
  std::shared_ptr<audio::AudioPlayer> player_;
};

TEST_F(ServerLoss, TheLoopGoesOnElsewhereAndTheNextTapAfterAServerIsBackReturnsToJack) {
  ASSERT_TRUE(tap());
  ASSERT_EQ(device()->kind(), OutputBackend::Kind::Jack);
  const auto ports = device()->portNames();
  ASSERT_EQ(ports.size(), 2u);
  ASSERT_TRUE(panel());
  EXPECT_TRUE(turnMainLoopUntil([&] { return panel()->connectionTexts().size() == 2; }))
      << "the default connections are listed";

  // The server dies while the loop plays.
  testing::internal::CaptureStderr();
  server_.kill();
  const bool moved = turnMainLoopUntil([&] { return device()->kind() != OutputBackend::Kind::Jack; });
  turnMainLoopUntil([&] { return !controller_->isConnectedToServer(); });
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(moved) << "the output stayed on the lost server";
  std::size_t lines = 0;
  for (std::size_t at = said.find("AVAudioSession: the JACK server went away"); at != std::string::npos;
       at = said.find("AVAudioSession: the JACK server went away", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << said;
  EXPECT_TRUE(audio::AudioEngine::shared().isRunning());
  EXPECT_TRUE(playerMoves()) << "the loop goes on on " << device()->name();
  EXPECT_FALSE(controller_->isConnectedToServer());
  EXPECT_EQ(panel()->connectionTexts(), std::vector<std::string>{"Nothing connected"});

  // A tap while no server runs plays on the device the output moved to.
  ASSERT_TRUE(tap());
  EXPECT_NE(device()->kind(), OutputBackend::Kind::Jack);
  EXPECT_TRUE(playerMoves());

  // A server of the same name comes back; the next tap returns to it as at launch.
  ASSERT_TRUE(server_.start()) << "jackd did not start again:\n" << server_.log();
  ASSERT_TRUE(tap());
  ASSERT_EQ(device()->kind(), OutputBackend::Kind::Jack);
  EXPECT_EQ(device()->portNames(), ports);
  EXPECT_TRUE(controller_->isConnectedToServer());
  EXPECT_EQ(interapptest::jackProperty(ports[0], JACK_METADATA_PRETTY_NAME), "Loops Left");
  EXPECT_EQ(interapptest::jackProperty(ports[1], JACK_METADATA_PRETTY_NAME), "Loops Right");
  EXPECT_EQ(interapptest::jackProperty(ports[1], interapp::metadata::kVersion), "3");
  EXPECT_TRUE(turnMainLoopUntil([&] {
    return panel()->connectionTexts() == std::vector<std::string>{"system:playback_1", "system:playback_2"};
  })) << "connected to the playback ports again";
  testsupport::JackRecorder recorder("vt-loss-recorder", 1);
  ASSERT_TRUE(recorder.ok());
  ASSERT_TRUE(recorder.connect(ports[0]));
  EXPECT_TRUE(turnMainLoopUntil([&] { return recorder.peak() > 0.3f; })) << "peak " << recorder.peak();
}

}  // namespace
