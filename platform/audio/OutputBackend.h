#pragma once
// Where the engine's output goes: a JACK client, ALSA's default device, or a null device.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSError.h"

namespace audio {

/// What the audio thread calls once per block. Implementations never lock, allocate or do I/O.
class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Fills `channels` (non-interleaved, `channelCount` buffers of `frames` floats).
  virtual void render(float* const* channels, int channelCount, std::uint32_t frames) noexcept = 0;
};

/// An output device. Opened once by the audio session's first activation and kept open for the
/// life of the process: stopping the engine stops rendering, never the device, so JACK ports and
/// the connections made to them survive every stop and start.
class OutputBackend {
 public:
  enum class Kind { Jack, Alsa, Null };
  virtual ~OutputBackend() = default;

  virtual Kind kind() const = 0;
  /// "jack", "alsa" or "null".
  virtual std::string name() const = 0;
  /// Claims the device and starts its audio thread, which renders silence until a renderer is set.
  virtual bool open(foundation::NSErrorPtr* error) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual double sampleRate() const = 0;
  /// The largest block the audio thread will ask for.
  virtual std::uint32_t maxBlockFrames() const = 0;
  virtual int channelCount() const { return 2; }
  /// Installs the renderer (null: silence). Takes effect at the next block; the caller keeps the
  /// renderer alive until after a later setRenderer call has returned.
  virtual void setRenderer(Renderer* renderer) = 0;
  /// Full JACK names of the output ports ("Vantrel:out_1"); empty for other backends.
  virtual std::vector<std::string> portNames() const { return {}; }
  /// Blocks the device could not deliver in time.
  virtual std::uint64_t xrunCount() const { return 0; }
  /// Whether the device went away under the open backend (a JACK server that stopped, an ALSA
  /// device that cannot recover); it renders nothing more until it is opened again.
  virtual bool isLost() const { return false; }

  /// Sets what runs on the main loop after any backend reports its loss (one listener for the
  /// process; it asks the backends it holds whether they are lost). Main thread.
  static void setLossListener(std::function<void()> listener);

 protected:
  /// Posts the loss listener to the main loop. Any thread but a running audio block.
  static void reportLoss();
};

/// The backend VANTREL_AUDIO forces ("jack", "alsa", "null"), or the first that can be had:
/// JACK when a server runs (never started by us), else ALSA's default device, else null.
/// `preferredBlockFrames` and `preferredSampleRate` are hints a backend may ignore.
/// The backend returned is already open; none (with `error` set) when none could be had.
std::unique_ptr<OutputBackend> chooseOutputBackend(const std::string& clientName, double preferredSampleRate,
                                                   std::uint32_t preferredBlockFrames,
                                                   foundation::NSErrorPtr* error);

/// The first backend after `lost` in the usual order (JACK, ALSA, null) that opens; the null
/// device always does. Used when the device in use goes away.
std::unique_ptr<OutputBackend> chooseOutputBackendAfter(OutputBackend::Kind lost, const std::string& clientName,
                                                        double preferredSampleRate,
                                                        std::uint32_t preferredBlockFrames);

/// A backend of that kind, opened; none (with `error` set) when it cannot be had.
std::unique_ptr<OutputBackend> openOutputBackend(OutputBackend::Kind kind, const std::string& clientName,
                                                 double preferredSampleRate, std::uint32_t preferredBlockFrames,
                                                 foundation::NSErrorPtr* error);

}  // namespace audio
