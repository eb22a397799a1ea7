#pragma once
// A second JACK client that records two ports into memory, as a recorder program would.
#include <jack/jack.h>

#include <atomic>
#include <string>
#include <vector>

namespace e2e {

class JackRecorder {
 public:
  /// Opens a client on the current JACK_DEFAULT_SERVER with two input ports; capacity in seconds.
  explicit JackRecorder(double seconds);
  ~JackRecorder();
  JackRecorder(const JackRecorder&) = delete;
  JackRecorder& operator=(const JackRecorder&) = delete;

  bool ok() const { return client_ != nullptr; }
  /// Connects the two inputs to the given output ports.
  bool connect(const std::string& left, const std::string& right);
  /// Frames recorded so far (left channel).
  size_t frames() const { return written_.load(std::memory_order_acquire); }
  /// A copy of the left and right channels from `from` to `to` (clamped).
  std::vector<float> left(size_t from, size_t to) const;
  std::vector<float> right(size_t from, size_t to) const;
  double sampleRate() const { return sampleRate_; }
  /// Blocks until `count` more frames have arrived (or time runs out); the frame count then.
  size_t waitFrames(size_t count, int timeoutMs) const;

 private:
  static int process(jack_nframes_t frames, void* self);

  jack_client_t* client_ = nullptr;
  jack_port_t* in_[2] = {nullptr, nullptr};
  std::vector<float> buffers_[2];
  std::atomic<size_t> written_{0};
  double sampleRate_ = 0;
};

}  // namespace e2e
