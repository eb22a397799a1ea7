#include "SampleAllocator.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

namespace audio::samplepool {
namespace {

// Blocks are sized in steps of 256 KiB, so a loop and one a little shorter share a size class.
constexpr std::size_t kStep = std::size_t{1} << 18;
// Free blocks beyond this are given back to the system.
constexpr std::size_t kMaxIdleBytes = std::size_t{96} << 20;

struct Pool {
  std::mutex mutex;
  std::multimap<std::size_t, void*> idle;
  std::size_t idleBytes = 0;
};

Pool& pool() {
  static Pool* instance = new Pool();  // never destroyed: blocks may be returned during exit
  return *instance;
}

std::size_t sizeClass(std::size_t bytes) { return (bytes + kStep - 1) / kStep * kStep; }

}  // namespace

void* take(std::size_t bytes) {
  const std::size_t size = sizeClass(bytes);
  {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (auto it = p.idle.find(size); it != p.idle.end()) {
      void* block = it->second;
      p.idle.erase(it);
      p.idleBytes -= size;
      return block;
    }
  }
  // Fresh pages are populated in one call, cheaper than a fault per page on first write.
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void give(void* block, std::size_t bytes) noexcept {
  const std::size_t size = sizeClass(bytes);
  Pool& p = pool();
  {
    std::lock_guard lock(p.mutex);
    if (p.idleBytes + size <= kMaxIdleBytes) {
      p.idle.emplace(size, block);
      p.idleBytes += size;
      return;
    }
  }
  munmap(block, size);
}

std::size_t idleBytes() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.idleBytes;
}

}  // namespace audio::samplepool
