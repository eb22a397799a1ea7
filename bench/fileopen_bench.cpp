// From opening the longest loop's file to its first frame at the output, the way a tap on a
// loop does it: open, player (read and convert the whole file), time-pitch node, engine stop,
// output, start, play, first block.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioBenchSupport.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/TimePitch.h"
#include "foundation/NSURL.h"

namespace {

constexpr std::uint32_t kBlock = 128;

void BM_OpenToFirstFrame(benchmark::State& state) {
  auto* device = audiobench::offlineEngine(kBlock);
  const auto url = foundation::NSURL::fileURLWithPath(audiobench::longestLoop());
  auto& engine = audio::AudioEngine::shared();
  std::vector<float> left(kBlock), right(kBlock);
  float* out[2] = {left.data(), right.data()};
  std::shared_ptr<audio::AudioPlayer> player;
  std::shared_ptr<audio::TimePitch> timePitch;
  std::int64_t silentFirstBlocks = 0;
  for (auto _ : state) {
    foundation::NSErrorPtr error;
    auto file = audio::AudioFile::forReading(url, &error);
    player = audio::AudioPlayer::create(file, false, false, nullptr, &error);
    player->setLooping(true);
    timePitch = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
    timePitch->setRate(static_cast<double>(state.range(0)) / 32);
    engine.stop(&error);
    engine.setOutput(timePitch);
    engine.start(&error);
    player->play();
    device->pull(out, kBlock);
    if (*std::max_element(left.begin(), left.end()) == 0.0f) ++silentFirstBlocks;
    benchmark::DoNotOptimize(left.data());
  }
  state.counters["silent_first_blocks"] = static_cast<double>(silentFirstBlocks);
  state.SetLabel(url->path());
  engine.resetForTesting();
}
BENCHMARK(BM_OpenToFirstFrame)
    ->Arg(32)
    ->Arg(1)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p95", audiobench::percentile95)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
