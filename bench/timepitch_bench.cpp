// Cost of the time-pitch stage per second of output, at rates from 1/32 to 32, pulled in
// 128-frame blocks at 48 kHz on one core; Rubber Band R3 (standard window) and SoundTouch on the
// same input for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "AudioBenchSupport.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/SampleBuffer.h"
#include "audio/TimePitch.h"
#include "foundation/NSURL.h"

#include <rubberband/RubberBandStretcher.h>

#ifdef VANTREL_HAVE_SOUNDTOUCH
#include <soundtouch/SoundTouch.h>
#endif

namespace {

constexpr std::uint32_t kBlock = 128;
constexpr double kRate = 48000;
// Arguments are rates times 32, so 1/32 to 32 are whole numbers.
const std::vector<std::int64_t> kRates = {1, 4, 16, 32, 64, 128, 256, 288, 512, 1024};

constexpr double kHalfPeriod = kBlock / kRate / 2;

// The 99.9th percentile of the block times: what a block costs apart from rare preemptions.
double percentile999(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[static_cast<std::size_t>(0.999 * static_cast<double>(times.size() - 1))];
}

/// Block times of one benchmark run: the pulls are timed one by one.
struct BlockTimes {
  double total = 0, worst = 0, produced = 0;
  long over = 0;
  std::vector<double> times;

  /// Times one second of output (375 blocks), pulled by `pullBlock`.
  template <class Pull>
  void timeOneSecond(Pull&& pullBlock) {
    for (int b = 0; b < 375; ++b) {
      const auto t0 = std::chrono::steady_clock::now();
      pullBlock();
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      worst = std::max(worst, t);
      over += t > kHalfPeriod;
      times.push_back(t);
      total += t;
    }
    produced += 375.0 * kBlock / kRate;
  }

  /// Cost per second of output, the 99.9th percentile and the worst block, as counters.
  void report(benchmark::State& state) const {
    state.counters["p999_block_ms"] = percentile999(times) * 1000;
    state.counters["cost_s_per_s"] = total / produced;
    state.counters["blocks_over_half_period"] = static_cast<double>(over);
    state.counters["worst_block_ms"] = worst * 1000;
    state.counters["worst_vs_half_period"] = worst / kHalfPeriod;
    state.SetLabel("rate " + std::to_string(static_cast<double>(state.range(0)) / 32));
  }
};

void BM_TimePitch(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0)) / 32;
  auto* device = audiobench::offlineEngine(kBlock);
  auto timePitch = audiobench::playThroughStage(audiobench::longestLoop(), rate);
  auto& engine = audio::AudioEngine::shared();

  std::vector<float> left(kBlock), right(kBlock);
  float* out[2] = {left.data(), right.data()};
  for (int i = 0; i < 200; ++i) device->pull(out, kBlock);  // past the start
  BlockTimes blocks;
  for (auto _ : state) {
    blocks.timeOneSecond([&] { device->pull(out, kBlock); });
    benchmark::DoNotOptimize(left.data());
  }
  blocks.report(state);
  state.counters["underruns"] = static_cast<double>(engine.renderCounters().underruns);
  engine.resetForTesting();
}
BENCHMARK(BM_TimePitch)->ArgsProduct({kRates})->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Rubber Band R3 with its standard window, in its standard real-time pull loop, on the same input.
void BM_RubberBandStandard(benchmark::State& state) {
  using RubberBand::RubberBandStretcher;
  const double rate = static_cast<double>(state.range(0)) / 32;
  audio::SampleBuffer buffer;
  foundation::NSErrorPtr error;
  audio::loadSampleBuffer(audiobench::longestLoop(), kRate, &buffer, &error);
  const auto frames = buffer.frames();
  RubberBandStretcher stretcher(static_cast<std::size_t>(kRate), 2,
                                RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner);
  stretcher.setTimeRatio(1.0 / rate);
  stretcher.setMaxProcessSize(4096);
  std::vector<float> inLeft(4096), inRight(4096), left(kBlock), right(kBlock);
  const float* in[2] = {inLeft.data(), inRight.data()};
  float* out[2] = {left.data(), right.data()};
  std::int64_t cursor = 0;
  auto pullBlock = [&] {
    while (stretcher.available() < static_cast<int>(kBlock)) {
      const std::size_t need = std::min<std::size_t>(std::max<std::size_t>(stretcher.getSamplesRequired(), 128), 4096);
      for (std::size_t i = 0; i < need; ++i) {
        inLeft[i] = buffer.left[cursor];
        inRight[i] = buffer.right[cursor];
        cursor = (cursor + 1) % frames;
      }
      stretcher.process(in, need, false);
    }
    stretcher.retrieve(out, kBlock);
  };
  for (int i = 0; i < 200; ++i) pullBlock();
  BlockTimes blocks;
  for (auto _ : state) {
    blocks.timeOneSecond(pullBlock);
    benchmark::DoNotOptimize(left.data());
  }
  blocks.report(state);
}
BENCHMARK(BM_RubberBandStandard)->ArgsProduct({kRates})->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef VANTREL_HAVE_SOUNDTOUCH
void BM_SoundTouch(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0)) / 32;
  audio::SampleBuffer buffer;
  foundation::NSErrorPtr error;
  audio::loadSampleBuffer(audiobench::longestLoop(), kRate, &buffer, &error);
  const auto frames = buffer.frames();
  std::vector<float> interleaved(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = buffer.left[i];
    interleaved[2 * i + 1] = buffer.right[i];
  }
  soundtouch::SoundTouch touch;
  touch.setSampleRate(static_cast<unsigned>(kRate));
  touch.setChannels(2);
  touch.setTempo(rate);
  std::vector<float> out(kBlock * 2);
  std::int64_t cursor = 0;
  auto pullBlock = [&] {
    while (touch.numSamples() < kBlock) {
      const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(512, frames - cursor));
      touch.putSamples(interleaved.data() + cursor * 2, n);
      cursor = (cursor + n) % frames;
    }
    touch.receiveSamples(out.data(), kBlock);
  };
  for (int i = 0; i < 200; ++i) pullBlock();
  BlockTimes blocks;
  for (auto _ : state) {
    blocks.timeOneSecond(pullBlock);
    benchmark::DoNotOptimize(out.data());
  }
  blocks.report(state);
}
BENCHMARK(BM_SoundTouch)->ArgsProduct({kRates})->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

BENCHMARK_MAIN();
