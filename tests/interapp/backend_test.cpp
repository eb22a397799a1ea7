// Output backends and the choice between them, against a real JACK server where one is needed.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "JackRecorder.h"
#include "TestEnvironment.h"
#include "audio/AlsaBackend.h"
#include "audio/JackBackend.h"
#include "audio/OutputBackend.h"

namespace {

using audio::OutputBackend;

// For example, "engine" in process 1234 gives "vt-engine-1234". The pid keeps parallel test
// processes from clashing on the server.
std::string uniqueClient(const char* what) { return std::string("vt-") + what + "-" + std::to_string(getpid()); }

/// Chooses with VANTREL_AUDIO set to `forced` (unset when empty).
std::unique_ptr<OutputBackend> choose(const std::string& forced, foundation::NSErrorPtr* error,
                                      const std::string& client = uniqueClient("choice")) {
  // An empty string unsets the variable, leaving the normal order of choice in force.
  if (forced.empty()) {
    unsetenv("VANTREL_AUDIO");
  } else {
    setenv("VANTREL_AUDIO", forced.c_str(), 1);
  }
  // Every choice here asks for 44100 Hz and 1024-frame blocks.
  return audio::chooseOutputBackend(client, 44100.0, 1024, error);
}

/// Whether ALSA's default device opens on this machine.
bool alsaDefaultOpens() {
  audio::AlsaBackend probe(44100.0, 1024);
  // The result of open is all that matters here; the probe backend is destroyed on return.
  return probe.open(nullptr);
}

TEST(BackendChoice, ForcedNullIsARealTimeNullDevice) {
  foundation::NSErrorPtr error;
  const auto backend = choose("null", &error);
  ASSERT_TRUE(backend);
  EXPECT_EQ(backend->kind(), OutputBackend::Kind::Null);
  EXPECT_TRUE(backend->isOpen());
  EXPECT_EQ(backend->sampleRate(), 44100.0);
}

TEST(BackendChoice, ForcedButUnavailableIsAnErrorWithoutFallback) {
  // Points at an absent server so that forcing "jack" fails.
  interapptest::useAbsentJackServer();
  struct Case {
    std::string forced;
    std::string reason;
  };
  std::vector<Case> cases = {{"jack", "no JACK server is running"}, {"pulse", "names no output"}};
  // ALSA is a failing case only where its default device does not open. On other machines, forcing
  // it would succeed.
  if (!alsaDefaultOpens()) cases.push_back({"alsa", "ALSA output unavailable"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forced);
    foundation::NSErrorPtr error;
    EXPECT_FALSE(choose(c.forced, &error));
    ASSERT_TRUE(error);
    const auto& text = error->localizedDescription();
    EXPECT_NE(text.find("VANTREL_AUDIO=" + c.forced), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

TEST(BackendChoice, WithoutAServerFallsBackPastJack) {
  interapptest::useAbsentJackServer();
  foundation::NSErrorPtr error;
  const auto backend = choose("", &error);
  ASSERT_TRUE(backend);
  // With no JACK, the expected fallback depends on the machine: ALSA if its default device opens,
  // otherwise the null device.
  EXPECT_EQ(backend->kind(), alsaDefaultOpens() ? OutputBackend::Kind::Alsa : OutputBackend::Kind::Null);
  EXPECT_TRUE(backend->isOpen());
}

/// Writes a constant per channel, and counts the frames asked of it.
class ConstantRenderer : public audio::Renderer {
 public:
  void render(float* const* channels, int channelCount, std::uint32_t frames) noexcept override {
    for (int c = 0; c < channelCount; ++c)
      for (std::uint32_t i = 0; i < frames; ++i) channels[c][i] = c == 0 ? 0.25f : -0.5f;
    // Records the largest block seen over all calls. It is atomic because the test reads it while
    // the backend may still be calling render.
    largestBlock = std::max<std::uint32_t>(largestBlock, frames);
  }
  std::atomic<std::uint32_t> largestBlock{0};
};

TEST(JackOutput, PortsAreListedAndCarryTheRenderer) {
  // Runs only against the suite's own server. useTestJackServer also turns off default
  // connections, so the listener's links are the only ones.
  if (!interapptest::useTestJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
  const std::string client = uniqueClient("engine");
  foundation::NSErrorPtr error;
  auto backend = choose("", &error, client);
  ASSERT_TRUE(backend) << (error ? error->localizedDescription() : "");
  ASSERT_EQ(backend->kind(), OutputBackend::Kind::Jack) << "a running server is chosen first";
  // One port per channel, named out_1 and out_2 under the client name.
  EXPECT_EQ(backend->portNames(), (std::vector<std::string>{client + ":out_1", client + ":out_2"}));

  testsupport::JackRecorder listener("listener");
  ASSERT_TRUE(listener.ok());
  // Matches output audio ports whose names start with "client:". The array is null-terminated and
  // freed with jack_free.
  const char** ports = jack_get_ports(listener.client(), (client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  ASSERT_TRUE(ports);
  std::vector<std::string> listed;
  for (const char** p = ports; *p; ++p) listed.emplace_back(*p);
  jack_free(ports);
  // The server lists ports in no promised order.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, backend->portNames());
  EXPECT_EQ(backend->sampleRate(), jack_get_sample_rate(listener.client()));
  EXPECT_EQ(backend->maxBlockFrames(), jack_get_buffer_size(listener.client()));

  ASSERT_TRUE(listener.connectAll(backend->portNames()));
  // The ports carry silence until a renderer is attached.
  EXPECT_TRUE(listener.waitForConstant({0.0f, 0.0f})) << "silence before a renderer is set";
  ConstantRenderer renderer;
  backend->setRenderer(&renderer);
  EXPECT_TRUE(listener.waitForConstant({0.25f, -0.5f})) << "left and right reach out_1 and out_2";
  // The renderer is never asked for more frames than the backend reports as its maximum block.
  EXPECT_LE(renderer.largestBlock.load(), backend->maxBlockFrames());
  backend->setRenderer(nullptr);
  EXPECT_TRUE(listener.waitForConstant({0.0f, 0.0f})) << "silence again once the renderer is removed";
  // The static_cast relies on the kind having been asserted as Jack above.
  EXPECT_FALSE(static_cast<audio::JackBackend&>(*backend).serverShutDown());
}

TEST(JackOutput, ForcedJackOpensWithTheServerAndClosesCleanly) {
  if (!interapptest::useTestJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
  const std::string client = uniqueClient("forced");
  auto backend = choose("jack", nullptr, client);
  ASSERT_TRUE(backend);
  EXPECT_EQ(backend->name(), "jack");
  backend->close();
  EXPECT_FALSE(backend->isOpen());
  EXPECT_TRUE(backend->portNames().empty());
  testsupport::JackRecorder listener("listener");
  // A null type and no flags list every port of the client, of any kind.
  const char** ports = jack_get_ports(listener.client(), (client + ":").c_str(), nullptr, 0);
  EXPECT_FALSE(ports) << "closing removes the ports";
  if (ports) jack_free(ports);
  // A closed backend can be opened again with the same client name.
  EXPECT_TRUE(backend->open(nullptr)) << "a closed backend opens again";
}

}  // namespace
