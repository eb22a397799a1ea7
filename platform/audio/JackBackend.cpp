#include "JackBackend.h"

#include <jack/metadata.h>
#include <jack/thread.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "JackCallbackGuard.h"

namespace audio {

namespace {

void dropMessage(const char*) {}

// Sound kept rendered beyond the period the server asks for next (at most a period more).
constexpr double kRenderReserveSeconds = 0.004;

/// Why a client could not open, from the status bits libjack gives.
std::string describeStatus(jack_status_t status) {
  if (status & JackServerFailed) return "no JACK server is running";
  if (status & JackNameNotUnique) return "the JACK client name is taken";
  if (status & JackVersionError) return "the JACK server speaks another protocol version";
  if (status & JackShmFailure) return "JACK shared memory could not be reached";
  if (status & JackInitFailure) return "the JACK client could not be initialised";
  return "the JACK client could not be opened (status 0x" + [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(status));
    return std::string(hex);
  }() + ")";
}

}  // namespace

jack_client_t* JackBackend::openClient(const std::string& name, std::string* why) {
  // libjack prints its attempts to reach a server on stderr; a missing server is an ordinary
  // answer here, reported once by the caller instead.
  auto* const previousError = jack_error_callback;
  auto* const previousInfo = jack_info_callback;
  jack_set_error_function(&dropMessage);
  jack_set_info_function(&dropMessage);
  jack_status_t status{};
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  jack_set_error_function(previousError);
  jack_set_info_function(previousInfo);
  if (!client && why) *why = describeStatus(status);
  return client;
}

JackBackend::JackBackend(std::string clientName) : requestedName_(std::move(clientName)) {}

JackBackend::~JackBackend() { close(); }

bool JackBackend::fail(foundation::NSErrorPtr* error, const std::string& why) {
  close();
  foundation::setError(error, std::make_shared<foundation::NSError>("VantrelAudioErrorDomain", 1, why));
  return false;
}

bool JackBackend::open(foundation::NSErrorPtr* error) {
  if (client_) return true;
  std::string why;
  client_ = openClient(requestedName_, &why);
  if (!client_) {
    foundation::setError(error, std::make_shared<foundation::NSError>("VantrelAudioErrorDomain", 1,
                                                                      "JACK output unavailable: " + why));
    return false;
  }
  registeredName_ = jack_get_client_name(client_);
  sampleRate_ = jack_get_sample_rate(client_);
  maxBlockFrames_ = jack_get_buffer_size(client_);
  serverBlockFrames_ = maxBlockFrames_;
  shutDown_ = false;

  jack_set_process_callback(client_, &JackBackend::process, this);
  jack_set_buffer_size_callback(client_, &JackBackend::bufferSizeChanged, this);
  jack_set_xrun_callback(client_, &JackBackend::xrun, this);
  jack_on_shutdown(client_, &JackBackend::shutdown, this);

  // The graph is rendered ahead by a real-time worker one step below the process thread, so the
  // process callback, which only copies a period out, is never kept waiting by it. The reserve
  // covers the stretcher's costliest blocks, measured at 3 to 4 ms on a loaded machine.
  const auto reserve = static_cast<std::uint32_t>(kRenderReserveSeconds * sampleRate_);
  ahead_ = std::make_unique<RenderAhead>(slot_, maxBlockFrames_, reserve);
  jack_client_t* const client = client_;
  const bool started = ahead_->start([client](pthread_t* thread, void* (*body)(void*), void* argument) {
    const int priority = std::max(1, jack_client_real_time_priority(client) - 1);
    return jack_client_create_thread(client, thread, priority, jack_is_realtime(client), body, argument);
  });
  if (!started) return fail(error, "JACK output unavailable: the rendering thread could not be started");

  portNames_.clear();
  const char* const shortNames[2] = {"out_1", "out_2"};
  for (int channel = 0; channel < 2; ++channel) {
    ports_[channel] = jack_port_register(client_, shortNames[channel], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!ports_[channel]) return fail(error, std::string("JACK output unavailable: could not register ") + shortNames[channel]);
    portNames_.emplace_back(jack_port_name(ports_[channel]));
    // The server keeps metadata in a database that outlives it, keyed by ids that a restarted
    // server hands out again: whatever a new port appears to carry belongs to an old one.
    jack_remove_properties(client_, jack_port_uuid(ports_[channel]));
  }
  if (jack_activate(client_) != 0) return fail(error, "JACK output unavailable: the client could not be activated");
  connectToPlayback();
  return true;
}

void JackBackend::connectToPlayback() {
  // As JACK programs do, a new client plays on the system's first playback ports. Only ports that
  // have no connection yet are connected, and only here, when the client is opened: a connection
  // the user removes later is never made again by a stop and start.
  const char* choice = std::getenv("VANTREL_JACK_CONNECT");
  if (choice && std::string(choice) == "0") return;
  const char** playback =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
  if (!playback) return;
  for (int channel = 0; channel < 2 && playback[channel]; ++channel) {
    if (jack_port_connected(ports_[channel]) == 0) jack_connect(client_, jack_port_name(ports_[channel]), playback[channel]);
  }
  jack_free(playback);
}

void JackBackend::close() {
  if (!client_) return;
  jack_deactivate(client_);
  if (ahead_) ahead_->stop();
  jack_client_close(client_);
  client_ = nullptr;
  ports_[0] = ports_[1] = nullptr;
  portNames_.clear();
}

namespace {

/// Times one process call into the backend's figures, and every 256th call notes the thread's
/// scheduling policy (a system call, so not on every block).
class CallTimer {
 public:
  CallTimer(CallbackStats& stats, std::uint64_t call) noexcept : stats_(stats), start_(CallbackStats::nowNanoseconds()) {
    if (call % 256 == 0) stats_.notePolicy(sched_getscheduler(0));
  }
  ~CallTimer() { stats_.record(CallbackStats::nowNanoseconds() - start_); }
  CallTimer(const CallTimer&) = delete;
  CallTimer& operator=(const CallTimer&) = delete;

 private:
  CallbackStats& stats_;
  const std::uint64_t start_;
};

}  // namespace

// REALTIME: the JACK process thread.
int JackBackend::process(jack_nframes_t frames, void* context) {
  return withJackCancellationHeld([&] {
    auto* self = static_cast<JackBackend*>(context);
    const CallTimer timer(self->stats_, self->processCalls_++);
    float* channels[2];
    for (int channel = 0; channel < 2; ++channel)
      channels[channel] = static_cast<float*>(jack_port_get_buffer(self->ports_[channel], frames));
    self->ahead_->pull(channels, frames);
    return 0;
  });
}

int JackBackend::bufferSizeChanged(jack_nframes_t frames, void* context) {
  return withJackCancellationHeld([&] {
    static_cast<JackBackend*>(context)->serverBlockFrames_.store(frames, std::memory_order_relaxed);
    return 0;
  });
}

int JackBackend::xrun(void* context) {
  return withJackCancellationHeld([&] {
    static_cast<JackBackend*>(context)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  });
}

void JackBackend::shutdown(void* context) {
  // libjack's thread, after the server went away; the process callback is not called again.
  withJackCancellationHeld([&] {
    static_cast<JackBackend*>(context)->shutDown_.store(true);
    reportLoss();
  });
}

void JackBackend::setRenderer(Renderer* renderer) {
  // Only the worker enters the slot, and it finishes every piece it begins even when the server
  // has gone away, so the swap always waits for it.
  slot_.swap(renderer);
}

void JackBackend::resetCallbackStats() {
  stats_.reset();
  if (ahead_) ahead_->resetStats();
}

}  // namespace audio
