// What storing the loop name costs the window's thread at each tap: NSUserDefaults::setObjectForKey
// (the value changes, a writer thread writes the file) beside the write it used to make on that
// thread (temporary file, fsync, rename, directory fsync), measured in one run on one file system.
// Taps come at a human pace, every 50 ms by default (VANTREL_BENCH_TAP_MS), and the defaults file
// lives under the current directory, on a disk as the user's config directory is.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/FileIO.h"
#include "foundation/NSUserDefaults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTaps = 200;

/// A fresh directory under the current one, removed at scope exit.
struct ScratchDirectory {
  ScratchDirectory() {
    std::string pattern = (std::filesystem::current_path() / "settings-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

std::chrono::milliseconds tapInterval() {
  const char* text = std::getenv("VANTREL_BENCH_TAP_MS");
  return std::chrono::milliseconds(text ? std::atoi(text) : 50);
}

/// Times `tap` kTaps times at the tap pace and reports the median, 95th percentile and worst, in ms.
template <typename Tap>
void timeTaps(benchmark::State& state, Tap tap) {
  const auto interval = tapInterval();
  std::vector<double> stalls;
  for (auto _ : state) {
    for (int i = 0; i < kTaps; ++i) {
      const auto start = Clock::now();
      tap(i);
      const auto stall = Clock::now() - start;
      stalls.push_back(std::chrono::duration<double, std::milli>(stall).count());
      std::this_thread::sleep_for(interval);
    }
  }
  std::sort(stalls.begin(), stalls.end());
  const auto at = [&](double q) { return stalls[std::min(stalls.size() - 1, std::size_t(q * double(stalls.size())))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p95_ms"] = at(0.95);
  state.counters["max_ms"] = stalls.back();
}

/// Today's path: the set returns once the value is in memory; the writer thread writes.
void BM_SetOnTheWindowThread(benchmark::State& state) {
  ScratchDirectory dir;
  foundation::NSUserDefaults defaults(dir.path / "org.vantrel.Vantrel.plist");
  timeTaps(state, [&](int i) {
    defaults.setObjectForKey(foundation::Value("s" + std::to_string(i % 33)), "fileNameActive");
  });
}

/// The peer: the same file written on the calling thread, as every set did before.
void BM_WriteOnTheWindowThread(benchmark::State& state) {
  ScratchDirectory dir;
  const auto file = dir.path / "org.vantrel.Vantrel.plist";
  timeTaps(state, [&](int i) {
    const std::string name = "s" + std::to_string(i % 33);
    foundation::fileio::writeFileAtomically(
        file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>fileNameActive</key><string>" +
                  name + "</string></dict></plist>\n");
  });
}

}  // namespace

BENCHMARK(BM_SetOnTheWindowThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOnTheWindowThread)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
