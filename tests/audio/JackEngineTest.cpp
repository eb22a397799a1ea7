// The engine on a real JACK server: a recorder connected to the output keeps its connection and
// its sound across every stop and start of the engine.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "EngineTestSupport.h"
#include "JackRecorder.h"
#include "TemporaryDirectory.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioSettings.h"
#include "audio/JackCallbackGuard.h"

namespace enginetest {
namespace {

/// What the server lists as connected to `port`, read by a client of its own.
std::vector<std::string> connectionsOf(const std::string& port) {
  // A separate client is opened for each query, so the result is what the server lists and not
  // what the engine believes. JackNoStartServer makes the open fail when no server runs, and the
  // list then stays empty.
  std::vector<std::string> names;
  jack_client_t* reader = jack_client_open("engine-reader", JackNoStartServer, nullptr);
  if (!reader) return names;
  // An unknown port, or a port with no connections, leaves the list empty. The array the server
  // returns is null-terminated and is released with jack_free.
  if (jack_port_t* found = jack_port_by_name(reader, port.c_str())) {
    if (const char** connected = jack_port_get_all_connections(reader, found)) {
      for (const char** name = connected; *name; ++name) names.emplace_back(*name);
      jack_free(connected);
    }
  }
  jack_client_close(reader);
  return names;
}

/// The server's physical playback ports, in order.
std::vector<std::string> playbackPorts() {
  std::vector<std::string> names;
  jack_client_t* reader = jack_client_open("engine-reader", JackNoStartServer, nullptr);
  if (!reader) return names;
  // Physical input ports are the ones the server plays out of. The order given here is taken as
  // channel order by the test that pairs each output channel with the playback port of the same
  // index.
  if (const char** ports = jack_get_ports(reader, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
    for (const char** name = ports; *name; ++name) names.emplace_back(*name);
    jack_free(ports);
  }
  jack_client_close(reader);
  return names;
}

// Every test here runs the shared engine and session against the server named in
// VANTREL_TEST_JACK_SERVER, and each test is skipped without it.
class JackEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
    if (!server) GTEST_SKIP() << "no JACK server (VANTREL_TEST_JACK_SERVER)";
    // JACK_DEFAULT_SERVER sends every libjack client of the process to the named server, the
    // engine's and the helper readers alike. Both variables are set before the shared engine and
    // session are reset.
    setenv("JACK_DEFAULT_SERVER", server, 1);
    setenv("VANTREL_AUDIO", "jack", 1);
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
  }
  void TearDown() override {
    // The engine and session are reset again, and both variables cleared, so later tests do not
    // inherit a JACK engine or the connection setting that one test changes.
    audio::AudioEngine::shared().resetForTesting();
    audio::AVAudioSession::resetForTesting();
    unsetenv("VANTREL_AUDIO");
    unsetenv("VANTREL_JACK_CONNECT");
  }
  /// A fresh session activated on JACK; the engine's two output ports.
  static std::vector<std::string> activateOnJack() {
    // The reset makes each call open the outputs anew under whatever VANTREL_JACK_CONNECT holds at
    // that moment. A failed activation returns an empty list, which the callers' size checks turn
    // into a failure.
    audio::AVAudioSession::resetForTesting();
    foundation::NSErrorPtr error;
    if (!audio::AudioSettings::updateSessionFromSettings(&error)) return {};
    return audio::AudioEngine::shared().engine()->outputNode()->audioUnit()->outputPortNames();
  }
  /// A looping player on a fixture tone, through a time-pitch node.
  std::shared_ptr<audio::AudioPlayer> tone(std::shared_ptr<audio::TimePitch>* timePitch) {
    // The tone is written only once per test, so repeated calls reuse it. At 441 Hz and 44100 Hz a
    // cycle is exactly 100 samples, so 44100 frames hold 441 whole cycles and the loop joins
    // without a jump.
    const auto path = dir_ / "tone.wav";
    if (!std::filesystem::exists(path))
      writeWav(path, 44100, 2, 44100, [](std::int64_t i, float* f) {
        f[0] = f[1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100));
      });
    foundation::NSErrorPtr error;
    auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(path), &error);
    // A failure to open the file or make the player returns null and leaves *timePitch untouched.
    auto player = file ? audio::AudioPlayer::create(file, false, false, nullptr, &error) : nullptr;
    if (!player) return nullptr;
    player->setLooping(true);
    *timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
    return player;
  }
  static bool waitFor(const std::function<bool()>& done) {
    // Polls every 10 ms for at most 200 tries, about two seconds. It checks once more after the
    // loop, so a condition that turns true during the last sleep still counts.
    for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  testsupport::TemporaryDirectory dir_{"vantrel-jack-engine-"};
};

// Each of three taps replaces player and time-pitch with a stop and a start of the engine between.
// The recorder is connected once, before the first tap. The middle tap runs at half rate, so a
// rate change is exercised too.
TEST_F(JackEngineTest, RecorderStaysConnectedAndHearsTheLoopAcrossEveryTap) {
  const auto path = dir_ / "tone.wav";
  writeWav(path, 44100, 2, 44100, [](std::int64_t i, float* f) {
    f[0] = f[1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441.0 * static_cast<double>(i) / 44100));
  });
  foundation::NSErrorPtr error;
  ASSERT_TRUE(audio::AudioSettings::updateSessionFromSettings(&error)) << error->description();
  auto* device = audio::AVAudioSession::sharedInstance()->outputBackend();
  // The kind check makes sure the settings chose the JACK backend before anything is connected.
  ASSERT_EQ(device->kind(), audio::OutputBackend::Kind::Jack);
  const auto ports = audio::AudioEngine::shared().engine()->outputNode()->audioUnit()->outputPortNames();
  ASSERT_EQ(ports.size(), 2u);

  testsupport::JackRecorder recorder("engine-recorder", 1);
  ASSERT_TRUE(recorder.ok());
  // Only the left output is recorded. Its connection must survive every tap.
  ASSERT_TRUE(recorder.connect(ports[0]));

  auto& engine = audio::AudioEngine::shared();
  std::shared_ptr<audio::AudioPlayer> player;
  for (int tap = 0; tap < 3; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(path), &error);
    ASSERT_TRUE(file);
    // The previous player is stopped before its replacement is made, so only one plays at a time.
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

    // The peak is reset per tap, so only this tap's sound can pass 0.3. The tone's amplitude is
    // 0.5, so most of its level has to come through.
    recorder.resetPeak();
    EXPECT_TRUE(waitFor([&] { return recorder.peak() > 0.3f; })) << "peak " << recorder.peak();
    EXPECT_TRUE(recorder.connectedTo(ports[0]));
    // The same backend object and the same port names on every tap show that a stop and start
    // neither reopened the device nor made new ports.
    EXPECT_EQ(audio::AVAudioSession::sharedInstance()->outputBackend(), device);
    EXPECT_EQ(audio::AudioEngine::shared().engine()->outputNode()->audioUnit()->outputPortNames(), ports);
  }
  // The player's stop silences the output while the engine keeps running.
  player->stop();
  // The 50 ms wait lets sound already in flight reach the recorder before the reset. The 100 ms
  // after the reset must then hold exactly zero.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  recorder.resetPeak();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(recorder.peak(), 0.0f);
  EXPECT_TRUE(engine.isRunning());
}

TEST_F(JackEngineTest, OutputsPlayOnThePhysicalPlaybackPortsUnlessToldNot) {
  const auto playback = playbackPorts();
  ASSERT_GE(playback.size(), 2u) << "the dummy driver has playback ports";
  struct Case {
    const char* connect;  // VANTREL_JACK_CONNECT, unset when null
    bool connected;
  };
  // With the setting unset or "1", outputs connect to playback. With "0" they stay unconnected.
  for (const Case c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}}) {
    SCOPED_TRACE(std::string("VANTREL_JACK_CONNECT=") + (c.connect ? c.connect : "(unset)"));
    if (c.connect) {
      setenv("VANTREL_JACK_CONNECT", c.connect, 1);
    } else {
      unsetenv("VANTREL_JACK_CONNECT");
    }
    const auto ports = activateOnJack();
    ASSERT_EQ(ports.size(), 2u);
    for (std::size_t channel = 0; channel < 2; ++channel) {
      // Channel k must be connected to exactly the k-th physical playback port, or to nothing at
      // all.
      const auto expected = c.connected ? std::vector<std::string>{playback[channel]} : std::vector<std::string>{};
      EXPECT_EQ(connectionsOf(ports[channel]), expected) << ports[channel];
    }
  }
}

TEST_F(JackEngineTest, AConnectionTheUserRemovedStaysRemovedAcrossStopAndStart) {
  const auto playback = playbackPorts();
  ASSERT_GE(playback.size(), 2u);
  const auto ports = activateOnJack();
  ASSERT_EQ(ports.size(), 2u);
  ASSERT_EQ(connectionsOf(ports[0]), std::vector<std::string>{playback[0]});
  // The user removes one connection with a patchbay, another client of the server.
  jack_client_t* patchbay = jack_client_open("engine-patchbay", JackNoStartServer, nullptr);
  ASSERT_TRUE(patchbay);
  // jack_disconnect returns 0 when the connection was removed.
  ASSERT_EQ(jack_disconnect(patchbay, ports[0].c_str(), playback[0].c_str()), 0);
  jack_client_close(patchbay);
  auto& engine = audio::AudioEngine::shared();
  foundation::NSErrorPtr error;
  // Each tap rebuilds the graph through a stop and a start. After each one the removed left
  // connection must still be gone, and the right one must still be made.
  for (int tap = 0; tap < 2; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    std::shared_ptr<audio::TimePitch> timePitch;
    auto player = tone(&timePitch);
    ASSERT_TRUE(player);
    ASSERT_TRUE(engine.stop(&error));
    engine.setOutput(timePitch);
    ASSERT_TRUE(engine.start(&error)) << error->description();
    player->play();
    EXPECT_TRUE(connectionsOf(ports[0]).empty()) << "the removed connection is not made again";
    EXPECT_EQ(connectionsOf(ports[1]), std::vector<std::string>{playback[1]}) << "the other one stays";
  }
}

/// libjack cancels its process thread asynchronously when a client is deactivated. Work that may
/// not throw, caught by that cancellation half-way, would end the whole program; the callbacks
/// hold it off until their body is done. Here the cancellation comes while the body spins in
/// such work: the client deactivates, the thread ends after the body, and the program goes on.
TEST_F(JackEngineTest, DeactivatingWhileTheCallbackIsBusyEndsItsThreadAfterTheBody) {
  // inside tells the test the body has begun, release lets the test choose when the body goes on,
  // and finished records that the body reached its end.
  struct Busy {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    // The first loop holds the body until the test releases it. The second keeps it busy for 20 ms
    // after release, the window in which deactivation's cancellation arrives.
    static void spin(Busy& busy) noexcept {
      busy.inside.store(true);
      while (!busy.release.load()) {
      }
      // Still inside work that may not throw when the cancellation arrives.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      while (std::chrono::steady_clock::now() < until) {
      }
      busy.finished.store(true);
    }
  } busy;
  jack_client_t* client = jack_client_open("cancel-probe", JackNoStartServer, nullptr);
  ASSERT_TRUE(client);
  jack_set_process_callback(
      client,
      [](jack_nframes_t, void* context) {
        // The callback returns whatever the wrapper returns from the body. The body gives 0 for
        // each cycle.
        return audio::withJackCancellationHeld([context] {
          auto& busy = *static_cast<Busy*>(context);
          // Once finished is set, later cycles return at once, so only one cycle ever spins.
          if (!busy.finished.load()) Busy::spin(busy);
          return 0;
        });
      },
      &busy);
  ASSERT_EQ(jack_activate(client), 0);
  // Release comes only after the body is known to be inside the callback, so deactivation meets a
  // busy body.
  ASSERT_TRUE(waitFor([&] { return busy.inside.load(); }));
  busy.release.store(true);
  // Deactivation starts while the body is still spinning, so finished must already be set when it
  // returns.
  EXPECT_EQ(jack_deactivate(client), 0);
  EXPECT_TRUE(busy.finished.load()) << "the body ran to its end before the thread ended";
  jack_client_close(client);
}

}  // namespace
}  // namespace enginetest
