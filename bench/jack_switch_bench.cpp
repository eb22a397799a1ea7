// On a JACK server (dummy driver, 128 frames, 48 kHz): two loop switches a second while rate and
// volume sweep end to end, for VANTREL_BENCH_SECONDS (60 by default); counts the server's xruns.
// The server is named by VANTREL_TEST_JACK_SERVER or JACK_DEFAULT_SERVER.
// Also the engine at rest: voluntary context switches of the whole process over 10 s after a
// loop was played and stopped, on a device without a thread of its own.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "AudioBenchSupport.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/JackBackend.h"
#include "audio/TimePitch.h"
#include "foundation/MainQueue.h"
#include "foundation/NSURL.h"

namespace {

/// Minor page faults of one thread of this process so far (0 when it cannot be read).
long minorFaults(int thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which ends with the last ')': state is field 3, minflt field 10.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i < 10 && fields >> field; ++i) {
  }
  long faults = 0;
  fields >> faults;
  return faults;
}

void BM_JackLoopSwitching(benchmark::State& state) {
  const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
  if (!server) server = std::getenv("JACK_DEFAULT_SERVER");
  if (!server) {
    state.SkipWithError("no JACK server named (VANTREL_TEST_JACK_SERVER)");
    return;
  }
  setenv("JACK_DEFAULT_SERVER", server, 1);
  setenv("VANTREL_AUDIO", "jack", 1);
  const char* secondsText = std::getenv("VANTREL_BENCH_SECONDS");
  const double seconds = secondsText ? std::atof(secondsText) : 60.0;
  // For finding where xruns come from: VANTREL_BENCH_NO_SWITCH=1 keeps the first loop,
  // VANTREL_BENCH_NO_SWEEP=1 keeps rate 1 and volume 1.
  const bool switching = !std::getenv("VANTREL_BENCH_NO_SWITCH");
  const bool sweeping = !std::getenv("VANTREL_BENCH_NO_SWEEP");

  audio::AudioEngine::shared().resetForTesting();
  audio::AVAudioSession::resetForTesting();
  foundation::NSErrorPtr error;
  if (!audio::AudioSettings::updateSessionFromSettings(&error)) {
    state.SkipWithError("the session could not claim the JACK server");
    return;
  }
  auto& engine = audio::AudioEngine::shared();
  auto* jack = dynamic_cast<audio::JackBackend*>(audio::AVAudioSession::sharedInstance()->outputBackend());
  if (!jack) {
    state.SkipWithError("the output is not on JACK");
    return;
  }
  jack->resetCallbackStats();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a few callbacks name their thread
  const long faultsBefore = minorFaults(jack->callbackStats().threadId());
  const audio::RenderAhead* ahead = jack->renderAhead();
  const long workerFaultsBefore = minorFaults(ahead->renderStats().threadId());
  const auto url = foundation::NSURL::fileURLWithPath(audiobench::longestLoop());
  std::uint64_t xruns = 0, underruns = 0, switches = 0;

  for (auto _ : state) {
    const auto before = engine.renderCounters();
    std::shared_ptr<audio::AudioPlayer> player;
    std::shared_ptr<audio::TimePitch> timePitch;
    const auto start = std::chrono::steady_clock::now();
    auto nextSwitch = start;
    for (;;) {
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (t >= seconds) break;
      // Rate from 1/32 to 32 and back every 10 s, volume from 0 to 2 and back.
      const double phase = sweeping ? std::fabs(std::fmod(t / 10.0, 2.0) - 1.0) : 0.5;
      if (std::chrono::steady_clock::now() >= nextSwitch && (switching || !player)) {
        auto file = audio::AudioFile::forReading(url, &error);
        auto next = audio::AudioPlayer::create(file, false, false, nullptr, &error);
        if (player && player->isPlaying()) player->stop();
        player = next;
        player->setLooping(true);
        timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
        timePitch->setRate(std::pow(2.0, -5.0 + 10.0 * phase));
        player->setVolume(2.0 * phase);
        engine.stop(&error);
        engine.setOutput(timePitch);
        engine.start(&error);
        player->play();
        ++switches;
        nextSwitch += std::chrono::milliseconds(500);
      }
      timePitch->setRate(std::pow(2.0, -5.0 + 10.0 * phase));
      player->setVolume(2.0 * phase);
      foundation::drainMainQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto after = engine.renderCounters();
    xruns += after.xruns - before.xruns;
    underruns += after.underruns - before.underruns;
  }
  state.counters["xruns"] = static_cast<double>(xruns);
  state.counters["underruns"] = static_cast<double>(underruns);
  state.counters["switches"] = static_cast<double>(switches);
  state.counters["blocks"] = static_cast<double>(engine.renderCounters().blocks);
  // The callback's own figures: duration percentiles in µs against the period, and the share of
  // policy checks that found its thread real-time.
  const auto& stats = jack->callbackStats();
  state.counters["period_us"] = 1e6 * jack->serverBlockFrames() / jack->sampleRate();
  state.counters["cb_p99_us"] = stats.percentileMicroseconds(0.99);
  state.counters["cb_p999_us"] = stats.percentileMicroseconds(0.999);
  state.counters["cb_p9999_us"] = stats.percentileMicroseconds(0.9999);
  state.counters["cb_max_us"] = stats.longestMicroseconds();
  state.counters["cb_minor_faults"] = static_cast<double>(minorFaults(stats.threadId()) - faultsBefore);
  state.counters["cb_rt_share"] =
      stats.policyChecks() ? static_cast<double>(stats.realTimeChecks()) / static_cast<double>(stats.policyChecks()) : 0.0;
  // The worker that renders one period ahead: how long each period took to render, the periods
  // it had not finished when the callback came for them, and its page faults.
  const auto& work = ahead->renderStats();
  state.counters["render_p999_us"] = work.percentileMicroseconds(0.999);
  state.counters["render_p9999_us"] = work.percentileMicroseconds(0.9999);
  state.counters["render_max_us"] = work.longestMicroseconds();
  state.counters["render_late"] = static_cast<double>(ahead->lateBlocks());
  state.counters["render_minor_faults"] =
      static_cast<double>(minorFaults(work.threadId()) - workerFaultsBefore);
  state.counters["render_rt_share"] =
      work.policyChecks() ? static_cast<double>(work.realTimeChecks()) / static_cast<double>(work.policyChecks()) : 0.0;
  engine.stop(&error);
}
BENCHMARK(BM_JackLoopSwitching)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

/// Voluntary context switches of every thread of this process so far, and the number of threads.
std::pair<std::uint64_t, int> voluntarySwitches() {
  std::uint64_t total = 0;
  int threads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoull(line.substr(24));
    }
    ++threads;
  }
  return {total, threads};
}

void BM_IdleWakeups(benchmark::State& state) {
  audio::NullBackend* device = audiobench::offlineEngine(256);
  auto& engine = audio::AudioEngine::shared();
  foundation::NSErrorPtr error;
  const auto url = foundation::NSURL::fileURLWithPath(audiobench::longestLoop());
  auto player = audio::AudioPlayer::create(audio::AudioFile::forReading(url, &error), false, false, nullptr, &error);
  player->setLooping(true);
  auto timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
  engine.stop(&error);
  engine.setOutput(timePitch);
  engine.start(&error);
  player->play();
  std::vector<float> left(256), right(256);
  float* out[2] = {left.data(), right.data()};
  for (int block = 0; block < 200; ++block) device->pull(out, 256);
  player->stop();
  device->pull(out, 256);
  foundation::drainMainQueue();

  std::uint64_t switches = 0;
  int threads = 0;
  for (auto _ : state) {
    const auto before = voluntarySwitches();
    // The main loop waits for work, as the application's does when nothing plays.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    GMainContext* context = g_main_context_default();
    g_timeout_add_seconds(10, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    while (std::chrono::steady_clock::now() < end) g_main_context_iteration(context, TRUE);
    const auto after = voluntarySwitches();
    switches += after.first - before.first;
    threads = after.second;
  }
  state.counters["switches_per_10s"] = static_cast<double>(switches) / static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  engine.stop(&error);
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
