/*
 * Records audio from a JACK server into per-channel buffers for tests to inspect. The constructor
 * opens a client and registers one input port per channel. It sizes each buffer for the given
 * seconds at the server's sample rate, then installs process as the realtime callback and
 * activates. The callback copies each period until the buffers are full. It publishes the frame
 * count, peak, first samples and a flag telling whether the period was constant through atomics.
 * The test thread's polling waits and sample reads use those atomics.
 */
#include "JackRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace testsupport {

JackRecorder::JackRecorder(const std::string& name, int channels, double seconds)
    : last_(std::make_unique<std::atomic<float>[]>(channels)) {
  // The process id keeps clients from test runs on the same server distinct.
  const std::string clientName = name + "-" + std::to_string(getpid());
  // JackNoStartServer makes the open fail when no server runs. client_ then stays null, and setup
  // stops.
  client_ = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr);
  if (!client_) return;
  sampleRate_ = jack_get_sample_rate(client_);
  // For example, 2 seconds at 48000 Hz gives 96000 frames per channel.
  const auto capacity = static_cast<size_t>(seconds * sampleRate_);
  for (int channel = 0; channel < channels; ++channel) {
    // NaN equals nothing, so waitForConstant cannot match before the first callback.
    last_[channel].store(NAN);
    const std::string port = "in_" + std::to_string(channel + 1);
    ports_.push_back(jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    if (!ports_.back()) return;
    buffers_.emplace_back(capacity, 0.0f);
  }
  // The callback is set before activation, with this object as its context.
  jack_set_process_callback(client_, &JackRecorder::process, this);
  active_ = jack_activate(client_) == 0;
}

JackRecorder::~JackRecorder() {
  if (!client_) return;
  if (active_) jack_deactivate(client_);
  jack_client_close(client_);
}

int JackRecorder::process(jack_nframes_t frames, void* context) {
  auto* self = static_cast<JackRecorder*>(context);
  // Only this callback writes written_, so a relaxed load is enough here. The release store at the
  // end orders the copied samples before the new count.
  const size_t at = self->written_.load(std::memory_order_relaxed);
  const size_t capacity = self->buffers_.empty() ? 0 : self->buffers_[0].size();
  // With capacity 96000, at 95900 and 256 frames, 100 frames are kept. Once the buffers are full
  // none are kept, but the peak and the constancy flag are still updated.
  const size_t kept = std::min<size_t>(frames, capacity - at);
  float peak = self->peak_.load();
  bool constant = true;
  for (size_t channel = 0; channel < self->ports_.size(); ++channel) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->ports_[channel], frames));
    std::memcpy(self->buffers_[channel].data() + at, in, kept * sizeof(float));
    for (jack_nframes_t i = 0; i < frames; ++i) {
      peak = std::max(peak, std::fabs(in[i]));
      // The flag stays true only if every sample on every channel equals its channel's first
      // sample in this period.
      constant = constant && in[i] == in[0];
    }
    self->last_[channel].store(in[0]);
  }
  self->peak_.store(peak);
  self->lastConstant_.store(constant);
  self->written_.store(at + kept, std::memory_order_release);
  return 0;
}

std::string JackRecorder::portName(int channel) const { return jack_port_name(ports_.at(channel)); }

bool JackRecorder::connect(const std::string& source, int channel) {
  return jack_connect(client_, source.c_str(), portName(channel).c_str()) == 0;
}

bool JackRecorder::connectAll(const std::vector<std::string>& sources) {
  // Needs exactly one source per port, connected in channel order.
  if (sources.size() != ports_.size()) return false;
  for (size_t channel = 0; channel < sources.size(); ++channel)
    if (!connect(sources[channel], static_cast<int>(channel))) return false;
  return true;
}

bool JackRecorder::disconnect(const std::string& source, int channel) {
  return jack_disconnect(client_, source.c_str(), portName(channel).c_str()) == 0;
}

bool JackRecorder::connectedTo(const std::string& source, int channel) const {
  return jack_port_connected_to(ports_.at(channel), source.c_str()) != 0;
}

std::vector<float> JackRecorder::samples(int channel, size_t from, size_t to) const {
  // Both bounds are clamped to the recorded frames, so a range past the end returns fewer samples
  // or none.
  to = std::min(to, frames());
  from = std::min(from, to);
  const auto& buffer = buffers_.at(channel);
  return {buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.begin() + static_cast<std::ptrdiff_t>(to)};
}

size_t JackRecorder::waitFrames(size_t count, int timeoutMs) const {
  // Waits for count frames beyond those already recorded. It returns the total, which stays below
  // the target on timeout.
  const size_t target = frames() + count;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (frames() < target && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return frames();
}

bool JackRecorder::waitForConstant(const std::vector<float>& values, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The do-while checks at least once, even with a timeout of 0.
  do {
    bool match = lastConstant_.load() && values.size() == ports_.size();
    for (size_t channel = 0; match && channel < values.size(); ++channel)
      match = last_[channel].load() == values[channel];
    if (match) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace testsupport
