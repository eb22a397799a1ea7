/*
 * Records two JACK input ports into memory sized once at construction. process runs on JACK's
 * thread and copies each period to position written_. It then publishes the new count with release
 * ordering, and frames() reads that count with acquire, so other threads see every sample below
 * it.
 */
#include "JackRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace e2e {

JackRecorder::JackRecorder(double seconds) {
  jack_status_t status;
  client_ = jack_client_open("vantrel-test-recorder", JackNoStartServer, &status);
  // On failure client_ stays null and ok() reports false.
  if (!client_) return;
  sampleRate_ = jack_get_sample_rate(client_);
  // Example: 120 s at 48000 Hz gives 5,760,000 frames a channel; the buffers never grow.
  const auto capacity = static_cast<size_t>(seconds * sampleRate_);
  for (auto& buffer : buffers_) buffer.assign(capacity, 0.0f);
  in_[0] = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  in_[1] = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client_, &JackRecorder::process, this);
  jack_activate(client_);
}

JackRecorder::~JackRecorder() {
  if (client_) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
}

int JackRecorder::process(jack_nframes_t frames, void* context) {
  auto* self = static_cast<JackRecorder*>(context);
  const size_t at = self->written_.load(std::memory_order_relaxed);
  // Clamps to the space left; once the buffers are full, n is 0 and later periods are dropped.
  const size_t n = std::min<size_t>(frames, self->buffers_[0].size() - at);
  for (int channel = 0; channel < 2; ++channel) {
    const auto* source = static_cast<const float*>(jack_port_get_buffer(self->in_[channel], frames));
    std::memcpy(self->buffers_[channel].data() + at, source, n * sizeof(float));
  }
  self->written_.store(at + n, std::memory_order_release);
  return 0;
}

bool JackRecorder::connect(const std::string& left, const std::string& right) {
  return jack_connect(client_, left.c_str(), jack_port_name(in_[0])) == 0 &&
         jack_connect(client_, right.c_str(), jack_port_name(in_[1])) == 0;
}

// Clamped to frames(), so samples not yet published are never returned; a from above to gives an
// empty copy.
std::vector<float> JackRecorder::left(size_t from, size_t to) const {
  to = std::min(to, frames());
  from = std::min(from, to);
  return {buffers_[0].begin() + from, buffers_[0].begin() + to};
}

std::vector<float> JackRecorder::right(size_t from, size_t to) const {
  to = std::min(to, frames());
  from = std::min(from, to);
  return {buffers_[1].begin() + from, buffers_[1].begin() + to};
}

size_t JackRecorder::waitFrames(size_t count, int timeoutMs) const {
  // The target counts from the frames present now; on time-out the lower count is returned.
  const size_t target = frames() + count;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (frames() < target && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return frames();
}

}  // namespace e2e
