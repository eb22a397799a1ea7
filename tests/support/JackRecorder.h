#pragma once
// A second JACK client that listens to ports as a recorder program would: it keeps what arrives
// on each of its inputs in memory (up to a capacity), the loudest sample, the last block's first
// sample and whether that block was constant.
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class JackRecorder {
 public:
  /// Opens a client named "<name>-<pid>" on the current JACK_DEFAULT_SERVER (never starting a
  /// server) with `channels` inputs in_1…in_N, keeping up to `seconds` of each; ok() says
  /// whether it could.
  explicit JackRecorder(const std::string& name, int channels = 2, double seconds = 0);
  /// Closes the client.
  ~JackRecorder();
  JackRecorder(const JackRecorder&) = delete;
  JackRecorder& operator=(const JackRecorder&) = delete;

  /// Whether the client is open and active.
  bool ok() const { return active_; }
  /// The client, for reading the server's state.
  jack_client_t* client() const { return client_; }
  /// The full name of an input ("<client>:in_1" for channel 0).
  std::string portName(int channel) const;
  /// Connects an output port to an input; false when the server refuses.
  bool connect(const std::string& source, int channel = 0);
  /// Connects output ports to the inputs in order; false unless every one is connected.
  bool connectAll(const std::vector<std::string>& sources);
  /// Disconnects an output port from an input.
  bool disconnect(const std::string& source, int channel = 0);
  /// Whether an input is connected to the port.
  bool connectedTo(const std::string& source, int channel = 0) const;

  /// Frames kept so far (stops growing at the capacity).
  size_t frames() const { return written_.load(std::memory_order_acquire); }
  /// A copy of one input's frames from `from` to `to` (clamped to what was kept).
  std::vector<float> samples(int channel, size_t from, size_t to) const;
  /// The server's sample rate.
  double sampleRate() const { return sampleRate_; }
  /// Waits until `count` more frames have been kept or the time is up; the frame count then.
  size_t waitFrames(size_t count, int timeoutMs) const;

  /// The largest magnitude received on any input since the last reset.
  float peak() const { return peak_.load(); }
  /// Forgets the peak.
  void resetPeak() { peak_.store(0.0f); }
  /// Waits until the last block held one value on each input, those in `values`; false on time-out.
  bool waitForConstant(const std::vector<float>& values, int timeoutMs = 2000) const;

 private:
  static int process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  bool active_ = false;
  std::vector<jack_port_t*> ports_;
  std::vector<std::vector<float>> buffers_;
  std::atomic<size_t> written_{0};
  std::atomic<float> peak_{0.0f};
  std::unique_ptr<std::atomic<float>[]> last_;
  std::atomic<bool> lastConstant_{false};
  double sampleRate_ = 0;
};

}  // namespace testsupport
