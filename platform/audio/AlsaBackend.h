#pragma once
// Output to an ALSA playback device ("default"), stereo, float or 16-bit, fed by a thread of its own.
#include <alsa/asoundlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "OutputBackend.h"
#include "RendererSlot.h"

namespace audio {

class AlsaBackend final : public OutputBackend {
 public:
  /// A backend for `device`, asking for the given rate and period size (the device may differ).
  AlsaBackend(double preferredSampleRate, std::uint32_t preferredBlockFrames, std::string device = "default");
  /// Stops the thread and closes the device.
  ~AlsaBackend() override;
  AlsaBackend(const AlsaBackend&) = delete;
  AlsaBackend& operator=(const AlsaBackend&) = delete;
  AlsaBackend(AlsaBackend&&) = delete;
  AlsaBackend& operator=(AlsaBackend&&) = delete;

  /// Kind::Alsa.
  Kind kind() const override { return Kind::Alsa; }
  /// "alsa".
  std::string name() const override { return "alsa"; }
  /// Opens and configures the device, then starts the writer thread.
  bool open(foundation::NSErrorPtr* error) override;
  /// Stops the writer thread and closes the device.
  void close() override;
  /// Whether the device is open.
  bool isOpen() const override { return pcm_ != nullptr; }
  /// The rate the device accepted.
  double sampleRate() const override { return sampleRate_; }
  /// The period size the device accepted.
  std::uint32_t maxBlockFrames() const override { return periodFrames_; }
  /// Installs the renderer for the next period (null: silence); returns once the previous one can no
  /// longer be running.
  void setRenderer(Renderer* renderer) override;
  /// Underruns the writer recovered from.
  std::uint64_t xrunCount() const override { return xruns_.load(std::memory_order_relaxed); }
  /// The device failed in a way the writer could not recover from.
  bool isLost() const override { return lost_.load(); }

 private:
  /// Sets blocking writes, interleaved stereo, float or 16-bit, rate and period.
  bool configure(std::string* why);
  /// The writer thread: one period rendered and written at a time.
  void run();
  /// Renders one period (or silence) and interleaves it in the device format.
  void fillPeriod();
  /// Closes what was opened and reports why.
  bool fail(foundation::NSErrorPtr* error, const std::string& why);

  double preferredSampleRate_;
  std::uint32_t preferredBlockFrames_;
  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  bool useFloat_ = true;
  double sampleRate_ = 0.0;
  std::uint32_t periodFrames_ = 0;
  std::vector<float> planar_[2];
  std::vector<float> interleavedFloat_;
  std::vector<std::int16_t> interleavedShort_;
  std::thread writer_;
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};
  RendererSlot slot_;
  std::atomic<std::uint64_t> xruns_{0};
};

}  // namespace audio
