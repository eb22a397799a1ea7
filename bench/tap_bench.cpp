// A tap on the longest loop's cell, from the event to its first frame at the output: the main
// screen's selection (file, player, time-pitch node, engine stop, output, start, play, stored
// name, grid reload) runs on this thread while a device thread renders 128-frame blocks at real
// time pace, as a sound card's would; the time is taken when the device thread first renders a
// frame that is not silent. Run under a display (xvfb-run): the screen comes from the storyboard.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "AppDelegate.h"
#include "AudioBenchSupport.h"
#include "audio/OutputBackend.h"
#include "ViewController.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UIApplication.h"
#include "ui/UIStoryboard.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kBlock = 128;
constexpr double kRate = 48000;

/// A device whose thread renders blocks at real-time pace and notes when sound first comes out.
class ProbeDevice : public audio::OutputBackend {
 public:
  ~ProbeDevice() override { close(); }
  Kind kind() const override { return Kind::Null; }
  std::string name() const override { return "probe"; }
  bool open(foundation::NSErrorPtr*) override {
    if (running_.exchange(true)) return true;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  void close() override {
    if (running_.exchange(false)) thread_.join();
  }
  bool isOpen() const override { return running_; }
  double sampleRate() const override { return kRate; }
  std::uint32_t maxBlockFrames() const override { return kBlock; }
  void setRenderer(audio::Renderer* renderer) override {
    renderer_.store(renderer);
    const auto entered = entered_.load();
    while (left_.load() < entered) std::this_thread::yield();
  }
  /// Forgets the last sound, so the next non-silent block is timed.
  void arm() { firstSound_.store(Clock::time_point{}); }
  /// When sound first came out after arm(), waiting up to a second for it.
  Clock::time_point waitForSound() {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (firstSound_.load() == Clock::time_point{} && Clock::now() < deadline) std::this_thread::yield();
    return firstSound_.load();
  }

 private:
  void run() {
    std::vector<float> left(kBlock), right(kBlock);
    float* out[2] = {left.data(), right.data()};
    auto next = Clock::now();
    const auto period = std::chrono::nanoseconds(static_cast<long>(kBlock / kRate * 1e9));
    while (running_) {
      entered_.fetch_add(1);
      if (auto* renderer = renderer_.load()) {
        renderer->render(out, 2, kBlock);
        if (firstSound_.load() == Clock::time_point{} &&
            std::any_of(left.begin(), left.end(), [](float v) { return v != 0.0f; }))
          firstSound_.store(Clock::now());
      }
      left_.fetch_add(1);
      next += period;
      std::this_thread::sleep_until(next);
    }
  }

  std::atomic<bool> running_{false};
  std::atomic<audio::Renderer*> renderer_{nullptr};
  std::atomic<std::uint64_t> entered_{0}, left_{0};
  std::atomic<Clock::time_point> firstSound_{};
  std::thread thread_;
};

/// The main screen from the real storyboard, with its view loaded.
std::shared_ptr<ViewController> makeScreen() {
  static auto home = std::filesystem::temp_directory_path() / ("vantrel-tap-bench-" + std::to_string(getpid()));
  setenv("VANTREL_BUNDLE", VANTREL_BUNDLE_DIR, 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  foundation::NSBundle::resetMainBundle();
  foundation::NSUserDefaults::resetStandardUserDefaults();
  if (!ui::UIApplication::initializeToolkit()) return nullptr;
  ui::UIApplication::sharedApplication()->setDelegate(std::make_shared<AppDelegate>());
  const auto storyboard = ui::UIStoryboard::storyboardWithName("Main", foundation::NSBundle::mainBundle());
  auto screen = std::dynamic_pointer_cast<ViewController>(storyboard->instantiateInitialViewController());
  if (screen) screen->view();
  return screen;
}

void BM_TapToFirstFrame(benchmark::State& state) {
  const auto screen = makeScreen();
  if (!screen) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  audio::AudioEngine::shared().resetForTesting();
  audio::AVAudioSession::resetForTesting();
  auto owned = std::make_unique<ProbeDevice>();
  ProbeDevice* device = owned.get();
  audio::AVAudioSession::sharedInstance()->useBackendForTesting(std::move(owned));
  const auto loop = audiobench::longestLoop();
  const long row = std::stol(loop.stem().string().substr(1));
  std::int64_t silentTaps = 0;
  for (auto _ : state) {
    // A stop first, so every tap starts its loop (a tap on the loop that plays does nothing).
    screen->stopButtonPressed(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device->arm();
    const auto tapped = Clock::now();
    screen->collectionViewDidSelectItemAtIndexPath(*screen->collectionView(),
                                                   ui::NSIndexPath::indexPathForItemInSection(row, 0));
    const auto sounded = device->waitForSound();
    if (sounded == Clock::time_point{}) ++silentTaps;
    state.SetIterationTime(std::chrono::duration<double>(sounded - tapped).count());
  }
  state.counters["silent_taps"] = static_cast<double>(silentTaps);
  state.SetLabel(loop.filename().string());
  audio::AudioEngine::shared().resetForTesting();
  audio::AVAudioSession::resetForTesting();
}
BENCHMARK(BM_TapToFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p95", audiobench::percentile95)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
