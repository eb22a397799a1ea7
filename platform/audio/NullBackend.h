#pragma once
// An output device that plays nowhere: a real-time thread that consumes blocks at the pace of the
// clock, or, offline, no thread at all and blocks rendered on demand by the caller.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "OutputBackend.h"
#include "RendererSlot.h"

namespace audio {

class NullBackend : public OutputBackend {
 public:
  enum class Mode { RealTime, Offline };

  NullBackend(double sampleRate, std::uint32_t blockFrames, Mode mode = Mode::RealTime);
  ~NullBackend() override;
  NullBackend(const NullBackend&) = delete;
  NullBackend& operator=(const NullBackend&) = delete;

  Kind kind() const override { return Kind::Null; }
  std::string name() const override { return "null"; }
  /// Starts the real-time thread (RealTime mode); offline there is nothing to start.
  bool open(foundation::NSErrorPtr* error) override;
  /// Stops the real-time thread; the renderer is no longer called once this returns.
  void close() override;
  bool isOpen() const override { return open_.load(); }
  double sampleRate() const override { return sampleRate_; }
  std::uint32_t maxBlockFrames() const override { return blockFrames_; }
  /// Installs the renderer; returns once the old one can no longer be running.
  void setRenderer(Renderer* renderer) override;

  Mode mode() const { return mode_; }
  /// Offline: renders `frames` frames into `out` (two channels) on the calling thread, in blocks of
  /// at most maxBlockFrames(); silence when no renderer is set or the device is closed.
  void pull(float* const* out, std::uint32_t frames);
  /// Blocks handed to a renderer so far.
  std::uint64_t blocksRendered() const { return blocks_.load(); }

 private:
  void renderBlock(float* const* out, std::uint32_t frames);
  void run();

  const double sampleRate_;
  const std::uint32_t blockFrames_;
  const Mode mode_;
  std::atomic<bool> open_{false};
  std::atomic<bool> quit_{false};
  RendererSlot slot_;
  std::atomic<std::uint64_t> blocks_{0};
  std::thread thread_;
  std::vector<float> left0_, right0_;
};

}  // namespace audio
