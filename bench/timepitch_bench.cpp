// Cost of the time-pitch stage per second of output, at rates from 1/32 to 32, pulled in
// 128-frame blocks at 48 kHz on one core; Rubber Band R3 (standard window) and SoundTouch on the
// same input for comparison. Each block is timed on the wall clock and on the thread's CPU clock:
// a block whose wall time is long but whose CPU time is short was preempted; a block whose CPU
// time is over half a period did too much work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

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

// Minor page faults the calling thread has taken.
long threadMinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// CPU time the calling thread has used, in seconds. The thread's CPU clock counts in
// nanoseconds; getrusage counts in scheduler ticks (4 ms here), too coarse for one block.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/// Block times of one benchmark run: the pulls are timed one by one, on the wall clock and on
/// the thread's CPU clock.
struct BlockTimes {
  double total = 0, produced = 0;
  std::vector<double> wall, cpu;

  /// Times one second of output (375 blocks), pulled by `pullBlock`.
  template <class Pull>
  void timeOneSecond(Pull&& pullBlock) {
    for (int b = 0; b < 375; ++b) {
      const double c0 = threadCpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      pullBlock();
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      cpu.push_back(threadCpuSeconds() - c0);
      wall.push_back(t);
      total += t;
    }
    produced += 375.0 * kBlock / kRate;
  }

  /// Cost per second of output; per clock the 99.9th percentile, the worst block and the blocks
  /// over half a period, as counters.
  void report(benchmark::State& state) const {
    state.counters["cost_s_per_s"] = total / produced;
    const auto over = [](const std::vector<double>& times) {
      return static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) { return t > kHalfPeriod; }));
    };
    const auto worst = [](const std::vector<double>& times) {
      return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
    };
    state.counters["wall_p999_ms"] = percentile999(wall) * 1000;
    state.counters["wall_worst_ms"] = worst(wall) * 1000;
    state.counters["wall_over_half"] = over(wall);
    state.counters["cpu_p999_ms"] = percentile999(cpu) * 1000;
    state.counters["cpu_worst_ms"] = worst(cpu) * 1000;
    state.counters["cpu_over_half"] = over(cpu);
    state.counters["blocks"] = static_cast<double>(wall.size());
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

// The work of each block apart from the machine: the same ten seconds of output rendered five
// times by a fresh stage (the stage and its input are deterministic, so block n does the same
// work in every run), each block's CPU time taken as its least over the runs. A block preempted
// or slowed by a neighbour in one run is not in another; a block that does too much work is
// heavy in all of them. The first block, which starts the playback, is reported on its own.
constexpr int kReplays = 5;
constexpr int kReplayBlocks = 3750;

void BM_TimePitchWork(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0)) / 32;
  std::vector<double> least(kReplayBlocks, 1e9);
  long faults = 0, firstBlockFaults = 0;
  std::vector<float> left(kBlock), right(kBlock);
  float* out[2] = {left.data(), right.data()};
  for (auto _ : state) {
    for (int replay = 0; replay < kReplays; ++replay) {
      auto* device = audiobench::offlineEngine(kBlock);
      auto timePitch = audiobench::playThroughStage(audiobench::longestLoop(), rate);
      const long faultsBefore = threadMinorFaults();
      for (int b = 0; b < kReplayBlocks; ++b) {
        const double c0 = threadCpuSeconds();
        device->pull(out, kBlock);
        least[b] = std::min(least[b], threadCpuSeconds() - c0);
        benchmark::DoNotOptimize(left.data());
        if (b == 0) firstBlockFaults += threadMinorFaults() - faultsBefore;
      }
      faults += threadMinorFaults() - faultsBefore;
      audio::AudioEngine::shared().resetForTesting();
    }
  }
  // Pages touched for the first time while rendering (per start: in its first block, in all ten
  // seconds): each is a fault on the audio thread.
  state.counters["faults_first_block"] = static_cast<double>(firstBlockFaults) / kReplays;
  state.counters["faults_per_start"] = static_cast<double>(faults) / kReplays;
  // The first block, which starts the playback, apart from the blocks that follow it.
  state.counters["work_first_ms"] = least.front() * 1000;
  const std::vector<double> rest(least.begin() + 1, least.end());
  const auto worst = std::max_element(rest.begin(), rest.end());
  state.counters["work_worst_ms"] = *worst * 1000;
  state.counters["work_worst_block"] = static_cast<double>(worst - rest.begin() + 1);
  state.counters["work_p999_ms"] = percentile999(rest) * 1000;
  state.counters["work_over_half"] =
      static_cast<double>(std::count_if(rest.begin(), rest.end(), [](double t) { return t > kHalfPeriod; }));
  state.SetLabel("rate " + std::to_string(rate));
}
BENCHMARK(BM_TimePitchWork)->ArgsProduct({kRates})->Unit(benchmark::kMillisecond)->Iterations(1);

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
