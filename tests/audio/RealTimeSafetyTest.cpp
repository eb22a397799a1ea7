// What the audio thread must never do, checked while the main thread does everything the
// application does to a playing engine; and memory that stays flat over many replacements.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <new>
#include <thread>

#include "EngineTestSupport.h"
#include "audio/AudioEngine.h"
#include "audio/GraphRenderer.h"
#include "audio/Mixer.h"
#include "audio/RenderAhead.h"
#include "audio/RendererSlot.h"
#include "foundation/MainQueue.h"

// Counters armed per thread: only the thread standing in for the audio device arms them.
namespace {
thread_local bool tArmed = false;
std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<long> gLocks{0};
inline void countAllocation() {
  if (tArmed) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// The C allocator, forwarded to glibc's own entry points: libraries written in C (the stretcher
// allocates with posix_memalign) are counted as well as operator new.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
int vantrel_real_mutex_lock(pthread_mutex_t*);
int vantrel_real_rwlock_rdlock(pthread_rwlock_t*);
int vantrel_real_rwlock_wrlock(pthread_rwlock_t*);
__asm__(".symver vantrel_real_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver vantrel_real_rwlock_rdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver vantrel_real_rwlock_wrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

void* malloc(size_t n) {
  countAllocation();
  return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
  countAllocation();
  return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
  countAllocation();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  countAllocation();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  countAllocation();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  countAllocation();
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) {
  if (tArmed && p) gFrees.fetch_add(1, std::memory_order_relaxed);
  __libc_free(p);
}
int pthread_mutex_lock(pthread_mutex_t* m) {
  if (tArmed) gLocks.fetch_add(1, std::memory_order_relaxed);
  return vantrel_real_mutex_lock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  if (tArmed) gLocks.fetch_add(1, std::memory_order_relaxed);
  return vantrel_real_rwlock_rdlock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  if (tArmed) gLocks.fetch_add(1, std::memory_order_relaxed);
  return vantrel_real_rwlock_wrlock(l);
}
}

void* operator new(std::size_t n) {
  countAllocation();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  countAllocation();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }

namespace enginetest {
namespace {

constexpr std::int64_t kFrames = 9600;

long residentBytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

class RealTimeSafetyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A tone, and drum-like hits (noise with an instant attack) whose attacks the stage splices.
    writeWav(fixture("a.wav"), 44100, 2, kFrames, [](std::int64_t i, float* f) {
      f[0] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 300.0 * static_cast<double>(i) / 44100));
      f[1] = -f[0];
    });
    std::uint32_t seed = 7;
    writeWav(fixture("b.wav"), 44100, 2, kFrames, [&seed](std::int64_t i, float* f) {
      seed = seed * 1664525u + 1013904223u;
      const double t = static_cast<double>(i % (kFrames / 2)) / 44100;
      f[0] = static_cast<float>(0.3 * ((seed >> 8) / double(1u << 23) - 1.0) * std::exp(-t / 0.02));
      f[1] = -f[0];
    });
  }

  // One selection of a loop as the application makes it.
  void switchLoop(int n) {
    auto player = makePlayer(fixture(n % 2 ? "a.wav" : "b.wav"), true);
    timePitch_ = audio::TimePitch::create(player, 1.0, 0.0, 8.0);
    timePitch_->setRate(rateAt(n));
    player->setVolume(1.0);
    auto& engine = audio::AudioEngine::shared();
    foundation::NSErrorPtr error;
    engine.stop(&error);
    engine.setOutput(timePitch_);
    engine.start(&error);
    player->play();
    player_ = player;
  }

  static double rateAt(int step) { return std::pow(2.0, -5.0 + 10.0 * ((step * 7) % 101) / 100.0); }

  std::shared_ptr<audio::AudioPlayer> player_;
  std::shared_ptr<audio::TimePitch> timePitch_;
};

TEST_F(RealTimeSafetyTest, AudioThreadNeitherAllocatesNorLocksWhileEverythingChanges) {
  switchLoop(0);
  std::atomic<bool> done{false};
  std::atomic<long> blocks{0};
  std::thread audioThread([&] {
    std::vector<float> left(kBlock), right(kBlock);
    float* out[2] = {left.data(), right.data()};
    tArmed = true;
    while (!done.load()) {
      device_->pull(out, kBlock);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
    tArmed = false;
  });

  auto waitBlocks = [&](long n) {
    const long target = blocks.load() + n;
    while (blocks.load() < target) std::this_thread::yield();
  };
  for (int step = 0; step < 200; ++step) {
    // Rate and volume sweep end to end over the steps, the way the sliders move.
    timePitch_->setRate(rateAt(step));
    player_->setVolume(2.0 * step / 199.0);
    waitBlocks(2);
    player_->setLooping(step % 2 == 0);  // a loop switch
    if (!player_->isPlaying()) player_->play();
    waitBlocks(2);
    switchLoop(step);  // a new loop selected
    waitBlocks(2);
    if (step % 20 == 0) player_->stop();
    foundation::drainMainQueue();
  }
  done.store(true);
  audioThread.join();

  EXPECT_GT(blocks.load(), 1200);
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(gFrees.load(), 0);
  EXPECT_EQ(gLocks.load(), 0);
}

TEST_F(RealTimeSafetyTest, TheWorkerRenderingAheadNeitherAllocatesNorLocksAndASwapWaitsForIt) {
  // The JACK backend's arrangement without a server: a thread standing in for the process
  // callback pulls periods that a worker renders ahead from whatever the slot holds, while the
  // main thread publishes new graphs and swaps the renderer out and in again, freeing every
  // replaced graph as soon as the swap returns.
  const audio::RenderContext context{kRate, kBlock, nullptr};
  auto graphFor = [&](int n) {
    auto player = makePlayer(fixture(n % 2 ? "a.wav" : "b.wav"), true);
    player->play();
    auto mixer = audio::Mixer::create({audio::TimePitch::create(player, rateAt(n), 0.0, 8.0)});
    mixer->prepare(context);
    return mixer;
  };
  audio::GraphRenderer graph;
  graph.publish(graphFor(0));
  audio::RendererSlot slot;
  slot.swap(&graph);
  audio::RenderAhead ahead(slot, kBlock, kBlock);
  struct Body {
    void* (*run)(void*);
    void* argument;
  } body{};
  ASSERT_TRUE(ahead.start([&body](pthread_t* thread, void* (*run)(void*), void* argument) {
    body = {run, argument};
    return pthread_create(thread, nullptr, [](void* b) -> void* {
      tArmed = true;
      auto* armed = static_cast<Body*>(b);
      return armed->run(armed->argument);
    }, &body);
  }));

  const long allocations = gAllocations.load(), frees = gFrees.load(), locks = gLocks.load();
  std::atomic<bool> done{false};
  std::atomic<long> periods{0}, heardPeriods{0};
  std::thread device([&] {
    std::vector<float> left(kBlock), right(kBlock);
    float* out[2] = {left.data(), right.data()};
    tArmed = true;
    while (!done.load()) {
      ahead.pull(out, kBlock);
      if (std::fabs(left[kBlock / 2]) + std::fabs(right[kBlock / 2]) > 0.0f) heardPeriods.fetch_add(1);
      periods.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // about a period
    }
    tArmed = false;
  });
  auto waitPeriods = [&](long n) {
    const long target = periods.load() + n;
    while (periods.load() < target) std::this_thread::yield();
  };
  for (int step = 1; step <= 60; ++step) {
    graph.publish(graphFor(step));
    waitPeriods(3);
    graph.collect(false);
    if (step % 10 == 0) {
      slot.swap(nullptr);
      graph.collect(true);  // no piece can be inside a replaced graph any more
      waitPeriods(2);
      slot.swap(&graph);
    }
  }
  done.store(true);
  device.join();
  ahead.stop();

  EXPECT_GT(heardPeriods.load(), periods.load() / 4) << "of " << periods.load() << " periods";
  EXPECT_EQ(gAllocations.load() - allocations, 0);
  EXPECT_EQ(gFrees.load() - frees, 0);
  EXPECT_EQ(gLocks.load() - locks, 0);
}

TEST_F(RealTimeSafetyTest, ArmedCountersSeeAllocationsAndLocks) {
  // The counters themselves must work, or the test above proves nothing.
  const long allocations = gAllocations.load(), frees = gFrees.load(), locks = gLocks.load();
  std::mutex mutex;
  tArmed = true;
  auto* p = new int(3);
  void* q = nullptr;
  (void)posix_memalign(&q, 64, 256);
  free(q);
  delete p;
  mutex.lock();
  mutex.unlock();
  tArmed = false;
  EXPECT_EQ(gAllocations.load() - allocations, 2);
  EXPECT_EQ(gFrees.load() - frees, 2);
  EXPECT_EQ(gLocks.load() - locks, 1);
}

TEST_F(RealTimeSafetyTest, MemoryStaysFlatOverAThousandReplacements) {
  long afterTen = 0, afterHundred = 0;
  for (int cycle = 1; cycle <= 1000; ++cycle) {
    switchLoop(cycle);
    pull(kBlock * 4);
    foundation::drainMainQueue();
    if (cycle == 10) afterTen = residentBytes();
    if (cycle == 100) afterHundred = residentBytes();
  }
  // The allocator keeps freed graphs' memory for the next ones: over the first replacements its
  // heap settles at about what two graphs hold (the one playing and the one replaced, 1.8 MB
  // each); from then on nothing may grow.
  const long settling = afterHundred - afterTen;
  const long growth = residentBytes() - afterHundred;
  EXPECT_LT(settling, 6L * 1024 * 1024) << "grew by " << settling << " bytes from the 10th to the 100th";
  EXPECT_LT(growth, 2L * 1024 * 1024) << "grew by " << growth << " bytes over the last 900";
  EXPECT_LE(audio::AudioEngine::shared().retiredGraphCount(), 1u);
}

}  // namespace
}  // namespace enginetest
