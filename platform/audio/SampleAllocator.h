#pragma once
// An allocator for large sample arrays. Blocks of a megabyte or more come from a pool of mappings
// kept for reuse: memory that has been written before costs nothing to write again, while fresh
// pages cost a fault each on first touch, and a long loop's buffers run to tens of megabytes.
// Elements are left uninitialised, since every one is written next.
//
// This is the process's one memory policy for graphs: sample arrays of a megabyte or more are
// pooled here, and everything smaller (the stretcher's own buffers included) is left to the C
// allocator with its default, adaptive thresholds. Those keep the memory of a replaced graph in
// the heap, where the next graph, of the same shape, takes it over already touched, so its first
// blocks do not fault pages in on a real-time thread; and since each graph reuses what the last
// one freed, memory stays flat however many loops are started.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace audio {

/// The pool behind SampleAllocator. Main and loading threads only, never the audio thread.
namespace samplepool {
/// Threshold from which blocks are pooled.
inline constexpr std::size_t kPooledBytes = std::size_t{1} << 20;
/// A block of at least `bytes` bytes, reused when one of that size class is free.
void* take(std::size_t bytes);
/// Returns a block taken with the same `bytes`; kept for reuse while the pool is small.
void give(void* block, std::size_t bytes) noexcept;
/// Bytes held free in the pool.
std::size_t idleBytes();
}  // namespace samplepool

template <class T>
class SampleAllocator {
 public:
  using value_type = T;

  SampleAllocator() = default;
  template <class U>
  SampleAllocator(const SampleAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < samplepool::kPooledBytes) return std::allocator<T>().allocate(n);
    return static_cast<T*>(samplepool::take(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < samplepool::kPooledBytes) {
      std::allocator<T>().deallocate(p, n);
    } else {
      samplepool::give(p, bytes);
    }
  }
  /// Default-initialises (a float keeps whatever it held).
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const SampleAllocator<U>&) const {
    return true;
  }
};

/// Samples of one channel, or interleaved frames.
using SampleVector = std::vector<float, SampleAllocator<float>>;

}  // namespace audio
