#include "StretcherPool.h"

#include <mutex>

namespace audio {
namespace {

struct Kept {
  std::mutex mutex;
  std::unique_ptr<StretcherPool::Stretcher> stretcher;
  double sampleRate = 0;
  StretcherPool::Stretcher::Options options = 0;
};

// Never destroyed: a node may give its stretcher back while the program exits.
Kept& kept() {
  static Kept* instance = new Kept();
  return *instance;
}

}  // namespace

std::unique_ptr<StretcherPool::Stretcher> StretcherPool::take(double sampleRate, Stretcher::Options options) {
  std::unique_ptr<Stretcher> stretcher;
  {
    Kept& pool = kept();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.stretcher && pool.sampleRate == sampleRate && pool.options == options) stretcher = std::move(pool.stretcher);
  }
  if (!stretcher) return std::make_unique<Stretcher>(static_cast<std::size_t>(sampleRate), 2, options);
  // As if just constructed: buffers emptied, the default ratios.
  stretcher->reset();
  stretcher->setTimeRatio(1.0);
  stretcher->setPitchScale(1.0);
  return stretcher;
}

void StretcherPool::give(std::unique_ptr<Stretcher> stretcher, double sampleRate, Stretcher::Options options) {
  if (!stretcher) return;
  Kept& pool = kept();
  std::unique_lock<std::mutex> lock(pool.mutex);
  if (pool.stretcher) return;  // `stretcher` is freed on the way out, after the lock
  pool.stretcher = std::move(stretcher);
  pool.sampleRate = sampleRate;
  pool.options = options;
}

}  // namespace audio
