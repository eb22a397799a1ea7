/*
 * Manages the process-wide audio session. One shared instance sits behind sharedMutex, and each
 * session keeps its category, mode, options, preferred buffer duration and output device under its
 * own mutex_. Activation claims a device: a test device if one was handed in, otherwise one chosen
 * from AudioSettings. After a JACK loss, activation also tries to move back to JACK. When the
 * device reports a loss, outputLost swaps in the next choice. Each device replaced by outputLost
 * or by a return to JACK goes through retire: observers run first, then the device loses its
 * renderer, is closed and is parked in a list that is never freed.
 */
#include "AVAudioSession.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "AudioSettings.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"

namespace audio {

namespace {

// Errors from this file carry this domain; -50 is the code for a rejected buffer duration.
constexpr const char* kErrorDomain = "AVAudioSessionErrorDomain";

// Guards only the sharedSession pointer; each session's own state is under its mutex_.
std::mutex sharedMutex;
std::shared_ptr<AVAudioSession> sharedSession;

/// The JACK client name: the bundle's CFBundleName, "Vantrel" when it has none.
std::string clientName() {
  // Falls back to "Vantrel" when there is no info dictionary, no CFBundleName, a non-string value
  // or an empty string.
  if (const auto info = foundation::NSBundle::mainBundle()->infoDictionary()) {
    if (const auto* name = info->objectForKey("CFBundleName"); name && name->asString() && !name->asString()->empty())
      return *name->asString();
  }
  return "Vantrel";
}

/// Devices replaced or of sessions dropped by tests: closed, but never freed, since an engine may
/// still point at one.
std::vector<std::unique_ptr<OutputBackend>>& retiredBackends() {
  // Allocated with new and never deleted, so parked devices are never destroyed, not even at exit.
  static auto* retired = new std::vector<std::unique_ptr<OutputBackend>>();
  return *retired;
}

/// Observers of device changes, by id. Main thread only.
std::map<std::uint64_t, std::function<void()>>& outputObservers() {
  // The same never-destroyed pattern, so observers outlive static destruction.
  static auto* observers = new std::map<std::uint64_t, std::function<void()>>();
  return *observers;
}

/// What a device is called in messages.
const char* spokenName(OutputBackend::Kind kind) {
  switch (kind) {
    case OutputBackend::Kind::Jack: return "JACK";
    case OutputBackend::Kind::Alsa: return "ALSA's default device";
    case OutputBackend::Kind::Null: return "the null device (nothing is heard)";
  }
  return "another device";
}

/// Whether VANTREL_AUDIO leaves JACK allowed (unset, or "jack").
bool jackAllowed() {
  const char* forced = std::getenv("VANTREL_AUDIO");
  // An empty value counts as unset; any other value, such as "alsa", keeps returnToJack from
  // reopening JACK.
  return !forced || !*forced || std::string(forced) == "jack";
}

}  // namespace

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
  // Installed once, on the first call, and it looks the session up again on each loss, so it
  // reaches whichever session is shared at that moment.
  static std::once_flag listening;
  std::call_once(listening, [] {
    OutputBackend::setLossListener([] { AVAudioSession::sharedInstance()->outputLost(); });
  });
  std::lock_guard lock(sharedMutex);
  // After resetForTesting the next call builds a fresh session.
  if (!sharedSession) sharedSession = std::make_shared<AVAudioSession>();
  return sharedSession;
}

std::uint64_t AVAudioSession::addOutputChangeObserver(std::function<void()> observer) {
  // Ids start at 1 and are never reused, so 0 is never handed out.
  static std::uint64_t next = 0;
  outputObservers().emplace(++next, std::move(observer));
  return next;
}

void AVAudioSession::removeOutputChangeObserver(std::uint64_t id) { outputObservers().erase(id); }

void AVAudioSession::retire(std::unique_ptr<OutputBackend> replaced) {
  // Observers first: an engine takes its renderer off the old device before it is closed.
  std::vector<std::function<void()>> observers;
  // Copied before any call, so an observer may add or remove observers while it runs.
  for (const auto& [id, observer] : outputObservers()) observers.push_back(observer);
  for (const auto& observer : observers) observer();
  if (!replaced) return;
  // The renderer comes off before close; the device is then parked rather than destroyed.
  replaced->setRenderer(nullptr);
  replaced->close();
  retiredBackends().push_back(std::move(replaced));
}

void AVAudioSession::outputLost() {
  std::unique_ptr<OutputBackend> lost;
  {
    std::lock_guard lock(mutex_);
    // Only a device that reports loss is replaced; a repeated or late notice finds the new device
    // not lost and returns.
    if (!backend_ || !backend_->isLost()) return;
    const OutputBackend::Kind kind = backend_->kind();
    // The replacement keeps the lost device's sample rate and block size.
    auto next = chooseOutputBackendAfter(kind, clientName(), backend_->sampleRate(), backend_->maxBlockFrames());
    std::cerr << "AVAudioSession: " << (kind == OutputBackend::Kind::Jack ? "the JACK server went away"
                                                                           : "the ALSA device went away")
              << "; the output moves to " << spokenName(next->kind()) << std::endl;
    // Only a JACK loss arms returnToJack.
    if (kind == OutputBackend::Kind::Jack) jackLost_ = true;
    lost = std::move(backend_);
    backend_ = std::move(next);
  }
  // Retired outside mutex_, since an observer calling a locking method such as outputBackend()
  // would otherwise block on the non-recursive mutex.
  retire(std::move(lost));
}

std::unique_ptr<OutputBackend> AVAudioSession::returnToJack() {
  // Runs with mutex_ held; returns the displaced device for the caller to retire after unlocking,
  // or null when nothing changed.
  if (!jackLost_ || !backend_ || !jackAllowed()) return nullptr;
  auto jack = openOutputBackend(OutputBackend::Kind::Jack, clientName(), backend_->sampleRate(),
                                backend_->maxBlockFrames(), nullptr);
  if (!jack) return nullptr;
  std::cerr << "AVAudioSession: a JACK server answers again; the output returns to JACK" << std::endl;
  jackLost_ = false;
  // After the swap, jack holds the displaced device.
  std::swap(jack, backend_);
  return jack;
}

void AVAudioSession::setSharedInstance(std::shared_ptr<AVAudioSession> session) {
  std::shared_ptr<AVAudioSession> old;
  {
    std::lock_guard lock(sharedMutex);
    old.swap(sharedSession);
    sharedSession = std::move(session);
  }
  // The old session's device is closed and parked here without running observers.
  if (!old) return;
  std::lock_guard lock(old->mutex_);
  if (old->backend_) {
    old->backend_->setRenderer(nullptr);
    old->backend_->close();
    retiredBackends().push_back(std::move(old->backend_));
  }
}

void AVAudioSession::resetForTesting() { setSharedInstance(nullptr); }

AVAudioSession::~AVAudioSession() {
  if (backend_) {
    backend_->setRenderer(nullptr);
    backend_->close();
  }
}

bool AVAudioSession::setCategoryModeOptions(AVAudioSessionCategory category, AVAudioSessionMode mode,
                                            AVAudioSessionCategoryOptions options, foundation::NSErrorPtr* /*error*/) {
  std::lock_guard lock(mutex_);
  category_ = category;
  mode_ = mode;
  options_ = options;
  return true;
}

bool AVAudioSession::setPreferredIOBufferDuration(double seconds, foundation::NSErrorPtr* error) {
  std::lock_guard lock(mutex_);
  // Rejects zero, negatives, NaN and infinities.
  if (!std::isfinite(seconds) || seconds <= 0.0) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    kErrorDomain, -50, "a preferred buffer duration must be a positive number of seconds"));
    return false;
  }
  // Used only by claimBackend, which runs only while no device is held, so a change after
  // activation does not resize the current device.
  preferredIOBufferDuration_ = seconds;
  return true;
}

bool AVAudioSession::setActiveWithOptions(bool active, unsigned /*options*/, foundation::NSErrorPtr* error) {
  std::unique_ptr<OutputBackend> replaced;
  {
    std::lock_guard lock(mutex_);
    if (!active) {
      // Deactivation keeps the device open; the next activation reuses it.
      active_ = false;
      return true;
    }
    // On a failed claim, active_ stays as it was and the error is whatever claimBackend set.
    if (!backend_ && !claimBackend(error)) return false;
    replaced = returnToJack();
    active_ = true;
  }
  if (replaced) retire(std::move(replaced));
  return true;
}

bool AVAudioSession::claimBackend(foundation::NSErrorPtr* error) {
  // A device from useBackendForTesting takes precedence and is used up by this claim.
  std::unique_ptr<OutputBackend> backend = std::move(backendForTesting_);
  if (!backend) {
    const double seconds = preferredIOBufferDuration_ > 0.0
                               ? preferredIOBufferDuration_
                               : AudioSettings::bufferLength() / AudioSettings::sampleRate();
    // For example, 0.005 s at 48000 Hz gives 240 frames.
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * AudioSettings::sampleRate()));
    backend = chooseOutputBackend(clientName(), AudioSettings::sampleRate(), frames, error);
    if (!backend) return false;
  }
  // A device that is already open is taken as it is.
  if (!backend->isOpen() && !backend->open(error)) return false;
  backend_ = std::move(backend);
  return true;
}

AVAudioSessionCategory AVAudioSession::category() const {
  std::lock_guard lock(mutex_);
  return category_;
}

AVAudioSessionMode AVAudioSession::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

AVAudioSessionCategoryOptions AVAudioSession::categoryOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

bool AVAudioSession::isActive() const {
  std::lock_guard lock(mutex_);
  return active_;
}

double AVAudioSession::preferredIOBufferDuration() const {
  std::lock_guard lock(mutex_);
  return preferredIOBufferDuration_;
}

// The pointer is read under the lock, but the session may replace the device after it returns.
OutputBackend* AVAudioSession::outputBackend() const {
  std::lock_guard lock(mutex_);
  return backend_.get();
}

void AVAudioSession::useBackendForTesting(std::unique_ptr<OutputBackend> backend) {
  std::lock_guard lock(mutex_);
  backendForTesting_ = std::move(backend);
}

}  // namespace audio
