#pragma once
// Output through a JACK client with two output ports. Never starts a server.
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "CallbackStats.h"
#include "OutputBackend.h"
#include "RenderAhead.h"
#include "RendererSlot.h"

namespace audio {

class JackBackend final : public OutputBackend {
 public:
  /// A client that will be registered under `clientName` (JACK may add a suffix when taken).
  explicit JackBackend(std::string clientName);
  /// Closes the client.
  ~JackBackend() override;
  JackBackend(const JackBackend&) = delete;
  JackBackend& operator=(const JackBackend&) = delete;
  JackBackend(JackBackend&&) = delete;
  JackBackend& operator=(JackBackend&&) = delete;

  /// Opens a client of the running server without starting one and without libjack's own
  /// messages; null when none answers, with the reason in `why`.
  static jack_client_t* openClient(const std::string& name, std::string* why);

  /// Kind::Jack.
  Kind kind() const override { return Kind::Jack; }
  /// "jack".
  std::string name() const override { return "jack"; }
  /// Opens the client, registers out_1 and out_2, installs the callbacks, starts the worker that
  /// renders ahead, activates and connects the outputs to the first two physical playback ports.
  bool open(foundation::NSErrorPtr* error) override;
  /// Deactivates the client, stops the worker and closes the client.
  void close() override;
  /// Whether the client is open.
  bool isOpen() const override { return client_ != nullptr; }
  /// The server's sample rate (0 before open).
  double sampleRate() const override { return sampleRate_; }
  /// The largest block handed to the renderer: the server's block size at open.
  std::uint32_t maxBlockFrames() const override { return maxBlockFrames_; }
  /// Installs the renderer for the next block (null: silence); returns once the previous one can no
  /// longer be running.
  void setRenderer(Renderer* renderer) override;
  /// Full names of the two output ports ("Vantrel:out_1", "Vantrel:out_2").
  std::vector<std::string> portNames() const override { return portNames_; }
  /// Xruns the server reported.
  std::uint64_t xrunCount() const override { return xruns_.load(std::memory_order_relaxed); }
  /// The server's current block size.
  std::uint32_t serverBlockFrames() const { return serverBlockFrames_.load(std::memory_order_relaxed); }
  /// Whether the server went away while the client was open.
  bool serverShutDown() const { return shutDown_.load(std::memory_order_relaxed); }
  /// The server went away: nothing is rendered until the backend is opened again.
  bool isLost() const override { return serverShutDown(); }
  /// Durations and scheduling policy of the process callback so far.
  const CallbackStats& callbackStats() const { return stats_; }
  /// The worker rendering one period ahead of the callback (null while closed).
  const RenderAhead* renderAhead() const { return ahead_.get(); }
  /// Forgets the callback's and the worker's figures (between benchmark phases).
  void resetCallbackStats();
  /// The client's name as the server registered it.
  std::string clientName() const { return registeredName_; }

 private:
  /// The audio thread: copies what the worker rendered ahead into the port buffers.
  static int process(jack_nframes_t frames, void* self);
  /// Records the server's new block size; allocates nothing.
  static int bufferSizeChanged(jack_nframes_t frames, void* self);
  /// Counts an xrun.
  static int xrun(void* self);
  /// The server went away: sets a flag and posts the loss to the main loop.
  static void shutdown(void* self);
  /// Connects each output port that has no connection to the matching physical playback port,
  /// unless VANTREL_JACK_CONNECT is "0".
  void connectToPlayback();
  /// Closes what was opened and reports why.
  bool fail(foundation::NSErrorPtr* error, const std::string& why);

  std::string requestedName_;
  std::string registeredName_;
  jack_client_t* client_ = nullptr;
  jack_port_t* ports_[2] = {nullptr, nullptr};
  std::vector<std::string> portNames_;
  double sampleRate_ = 0.0;
  std::uint32_t maxBlockFrames_ = 0;
  RendererSlot slot_;
  std::unique_ptr<RenderAhead> ahead_;
  CallbackStats stats_;
  std::uint64_t processCalls_ = 0;  // audio thread only
  std::atomic<std::uint64_t> xruns_{0};
  std::atomic<std::uint32_t> serverBlockFrames_{0};
  std::atomic<bool> shutDown_{false};
};

}  // namespace audio
