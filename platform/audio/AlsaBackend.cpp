/*
 * Drives one ALSA playback device from a writer thread of its own. open() opens the device
 * non-blocking, and configure() asks for interleaved stereo, float samples or else 16-bit, and a
 * rate and period near the preferred ones. The buffers are then sized to the period the device
 * accepted, and run() starts. Each turn of run() has fillPeriod() take one period from the
 * renderer in slot_ (silence when there is none), interleave it in the device format and write it
 * out. A write that cannot be recovered marks the backend lost and calls reportLoss(). close()
 * joins the thread before dropping the handle, so the thread never writes to a closed device.
 */
#include "AlsaBackend.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

/// Swallows alsa-lib's own messages while a device is tried; the failure is reported once instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

/// "text (reason)" for an alsa-lib error code.
std::string withReason(const std::string& text, int code) { return text + " (" + snd_strerror(code) + ")"; }

}  // namespace

// A smaller request is raised to 64 frames: asking for 32 asks the device for 64.
AlsaBackend::AlsaBackend(double preferredSampleRate, std::uint32_t preferredBlockFrames, std::string device)
    : preferredSampleRate_(preferredSampleRate),
      preferredBlockFrames_(std::max<std::uint32_t>(preferredBlockFrames, 64)),
      device_(std::move(device)) {}

AlsaBackend::~AlsaBackend() { close(); }

bool AlsaBackend::fail(foundation::NSErrorPtr* error, const std::string& why) {
  // The handle is closed first so a half-configured device is not left open; the writer has not
  // started yet, so this only closes the handle.
  close();
  foundation::setError(error, std::make_shared<foundation::NSError>("VantrelAudioErrorDomain", 2,
                                                                    "ALSA output unavailable: " + why));
  return false;
}

bool AlsaBackend::open(foundation::NSErrorPtr* error) {
  // A second open() returns at once, without a second handle or writer thread.
  if (pcm_) return true;
  snd_lib_error_set_handler(&quiet);
  // Opened non-blocking so that an absent or busy device answers at once; writes then block.
  const int opened = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  std::string why;
  bool configured = false;
  if (opened < 0) {
    // Cleared so that isOpen() and close() see no device after the failed open.
    pcm_ = nullptr;
    why = withReason("the ALSA device \"" + device_ + "\" could not be opened", opened);
  } else {
    configured = configure(&why);
  }
  // Restored on both paths, success and failure, so only the open and configure steps are
  // silenced.
  snd_lib_error_set_handler(nullptr);
  if (!configured) return fail(error, why);

  // Sized from the period the device accepted, not the preferred one; only the interleaved buffer
  // of the chosen format gets room.
  planar_[0].assign(periodFrames_, 0.0f);
  planar_[1].assign(periodFrames_, 0.0f);
  interleavedFloat_.assign(useFloat_ ? periodFrames_ * 2 : 0, 0.0f);
  interleavedShort_.assign(useFloat_ ? 0 : periodFrames_ * 2, 0);
  // Set before the thread starts, or run() could see false and return at once.
  running_ = true;
  writer_ = std::thread(&AlsaBackend::run, this);
  return true;
}

bool AlsaBackend::configure(std::string* why) {
  // Back to blocking after the non-blocking open, so snd_pcm_writei in run() waits for room
  // instead of failing.
  int rc = snd_pcm_nonblock(pcm_, 0);
  if (rc < 0) return *why = withReason("blocking mode refused", rc), false;
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if ((rc = snd_pcm_hw_params_any(pcm_, hw)) < 0) return *why = withReason("no configuration", rc), false;
  if ((rc = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return *why = withReason("interleaved access refused", rc), false;
  // Float is tried first and 16-bit only if float is refused; useFloat_ then picks the buffer that
  // fillPeriod() fills.
  useFloat_ = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_FLOAT) == 0;
  if (!useFloat_ && (rc = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16)) < 0)
    return *why = withReason("neither float nor 16-bit samples accepted", rc), false;
  if ((rc = snd_pcm_hw_params_set_channels(pcm_, hw, 2)) < 0) return *why = withReason("stereo refused", rc), false;
  // set_rate_near may change the value: 48000 asked can come back as 44100, and that is what
  // sampleRate_ keeps.
  unsigned rate = static_cast<unsigned>(std::lround(preferredSampleRate_));
  if ((rc = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0)
    return *why = withReason("no usable sample rate", rc), false;
  snd_pcm_uframes_t period = preferredBlockFrames_;
  if ((rc = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr)) < 0)
    return *why = withReason("no usable period size", rc), false;
  // Four periods of buffering: a 256-frame period asks for 1024 frames.
  snd_pcm_uframes_t buffer = period * 4;
  if ((rc = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer)) < 0)
    return *why = withReason("no usable buffer size", rc), false;
  if ((rc = snd_pcm_hw_params(pcm_, hw)) < 0) return *why = withReason("configuration refused", rc), false;
  // Read back because the device may have rounded the period; a zero is raised to 1 frame.
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  sampleRate_ = rate;
  periodFrames_ = static_cast<std::uint32_t>(std::max<snd_pcm_uframes_t>(period, 1));
  return true;
}

void AlsaBackend::close() {
  running_ = false;
  if (writer_.joinable()) writer_.join();
  // A second close() stops here, since the handle is already gone.
  if (!pcm_) return;
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  // Cleared so a backend opened again is not reported as lost.
  lost_ = false;
}

void AlsaBackend::fillPeriod() {
  float* channels[2] = {planar_[0].data(), planar_[1].data()};
  if (Renderer* renderer = slot_.enter()) {
    renderer->render(channels, 2, periodFrames_);
  } else {
    std::fill(planar_[0].begin(), planar_[0].end(), 0.0f);
    std::fill(planar_[1].begin(), planar_[1].end(), 0.0f);
  }
  // leave() is called on both branches, whether or not a renderer was entered.
  slot_.leave();
  for (std::uint32_t i = 0; i < periodFrames_; ++i) {
    for (int c = 0; c < 2; ++c) {
      const float sample = channels[c][i];
      if (useFloat_) {
        interleavedFloat_[2 * i + c] = sample;
      } else {
        const float clipped = std::clamp(sample, -1.0f, 1.0f);
        // Clamped, then scaled: 0.5 becomes lround(16383.5) = 16384, and 1.5 is held at 32767.
        interleavedShort_[2 * i + c] = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
      }
    }
  }
}

void AlsaBackend::run() {
  while (running_.load(std::memory_order_relaxed)) {
    fillPeriod();
    const char* data = useFloat_ ? reinterpret_cast<const char*>(interleavedFloat_.data())
                                 : reinterpret_cast<const char*>(interleavedShort_.data());
    const std::size_t frameBytes = useFloat_ ? 2 * sizeof(float) : 2 * sizeof(std::int16_t);
    snd_pcm_uframes_t left = periodFrames_;
    while (left > 0 && running_.load(std::memory_order_relaxed)) {
      // A short write leaves the rest for the next pass: with 256 frames left and 100 written, 156
      // remain and the float data pointer moves 100 × 8 bytes.
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, left);
      if (written >= 0) {
        left -= static_cast<snd_pcm_uframes_t>(written);
        data += static_cast<std::size_t>(written) * frameBytes;
        continue;
      }
      // EAGAIN is retried at once and is not counted as an underrun.
      if (written == -EAGAIN) continue;
      // Counted before recovery is tried, so a failure that ends the thread is counted too.
      xruns_.fetch_add(1, std::memory_order_relaxed);
      if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
        // The device is gone: rendering stops and the main loop is told, which moves the output.
        running_ = false;
        lost_ = true;
        reportLoss();
        return;
      }
    }
  }
}

void AlsaBackend::setRenderer(Renderer* renderer) { slot_.swap(renderer, &lost_); }

}  // namespace audio
