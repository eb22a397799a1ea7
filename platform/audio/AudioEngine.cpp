/*
 * Connects the audio graph to the output device of the shared AVAudioSession. setOutput() wraps a
 * node in a Mixer, prepares it for the device's rate and block size (or the settings' values when
 * there is no device) and publishes it to renderer_. start() installs renderer_ on the open
 * device, and installOn() and uninstall() move it between devices. A graph replaced by publish is
 * collected at once when no device holds the renderer, otherwise by a 20 ms GLib timeout. An
 * observer added at construction moves the renderer when the session's device changes.
 */
#include "AudioEngine.h"

#include <glib.h>

#include <iostream>

#include "AVAudioSession.h"
#include "AudioPlayer.h"
#include "AudioSettings.h"

namespace audio {
namespace {

foundation::NSErrorPtr engineError(int code, const std::string& text) {
  return std::make_shared<foundation::NSError>("org.vantrel.audio.engine", code, text);
}

/// Sets the error and says it on stderr, so a failed start always leaves its cause behind.
bool fail(foundation::NSErrorPtr failure, foundation::NSErrorPtr* error) {
  std::cerr << "AudioEngine: " << failure->localizedDescription() << std::endl;
  foundation::setError(error, std::move(failure));
  return false;
}

}  // namespace

AudioEngine& AudioEngine::shared() {
  // Allocated once and never deleted, so the `this` captured by the observer and by the timeout
  // stays valid for the life of the process.
  static AudioEngine* engine = new AudioEngine();
  return *engine;
}

AudioEngine::AudioEngine() : avEngine_(std::make_shared<AVAudioEngine>()) {
  AVAudioSession::addOutputChangeObserver([this] { followOutputDevice(); });
}

double AudioEngine::sampleRate() const {
  OutputBackend* device = AVAudioSession::sharedInstance()->outputBackend();
  // Before the first activation there is no device, so the settings' values are used.
  return device ? device->sampleRate() : AudioSettings::sampleRate();
}

std::uint32_t AudioEngine::maxBlockFrames() const {
  OutputBackend* device = AVAudioSession::sharedInstance()->outputBackend();
  return device ? device->maxBlockFrames() : AudioSettings::bufferLength();
}

RenderContext AudioEngine::renderContext(OutputBackend* device) {
  if (!device) return {AudioSettings::sampleRate(), AudioSettings::bufferLength(), &events_};
  return {device->sampleRate(), device->maxBlockFrames(), &events_};
}

std::shared_ptr<Mixer> AudioEngine::outputMixer() const { return mixer_; }

RenderCounters AudioEngine::renderCounters() const {
  RenderCounters counters;
  counters.blocks = renderer_.blocks();
  counters.underruns = events_.underruns();
  OutputBackend* device = AVAudioSession::sharedInstance()->outputBackend();
  counters.xruns = device ? device->xrunCount() : 0;
  return counters;
}

void AudioEngine::uninstall() {
  // The device stays open: only its renderer goes, and once setRenderer returns no block is
  // still inside ours, so every replaced graph can go too.
  if (installedOn_) installedOn_->setRenderer(nullptr);
  installedOn_ = nullptr;
  running_.store(false);
  // With no device holding the renderer, every replaced graph can be collected now.
  renderer_.collect(true);
}

bool AudioEngine::stop(foundation::NSErrorPtr* error) {
  uninstall();
  foundation::NSErrorPtr failure;
  // Deactivating only clears the session flag; the device stays open for the next start().
  if (AVAudioSession::sharedInstance()->setActiveWithOptions(false, 0, &failure)) return true;
  return fail(failure ? failure : engineError(1, "The audio session could not be deactivated"), error);
}

void AudioEngine::setOutput(std::shared_ptr<AudioNode> node) {
  collectRetired();
  foundation::NSErrorPtr error;
  // A session that cannot be set up leaves the current graph playing; the new node is dropped.
  if (!AudioSettings::updateSessionFromSettings(&error)) return;
  auto mixer = Mixer::create({std::move(node)});
  mixer->prepare(renderContext(AVAudioSession::sharedInstance()->outputBackend()));
  mixer_ = mixer;
  renderer_.publish(std::move(mixer));
  // With no device installed, nothing can be inside the old graph, so it is collected at once;
  // otherwise the timer collects it later.
  if (!installedOn_) renderer_.collect(true);
  armCollection();
}

bool AudioEngine::start(foundation::NSErrorPtr* error) {
  collectRetired();
  foundation::NSErrorPtr failure;
  if (!AudioSettings::updateSessionFromSettings(&failure))
    return fail(failure ? failure : engineError(2, "The audio session could not be set up"), error);
  OutputBackend* device = AVAudioSession::sharedInstance()->outputBackend();
  if (!device || !device->isOpen()) return fail(engineError(3, "The audio session has no open output device"), error);
  installOn(device);
  running_.store(true);
  return true;
}

void AudioEngine::installOn(OutputBackend* device) {
  // Starting again on the same device changes nothing and does not prepare the mixer a second
  // time.
  if (installedOn_ == device) return;
  uninstall();
  // The mixer is prepared for the new device's rate and block size before the device can call the
  // renderer.
  if (mixer_) mixer_->prepare(renderContext(device));
  device->setRenderer(&renderer_);
  installedOn_ = device;
}

void AudioEngine::followOutputDevice() {
  OutputBackend* device = AVAudioSession::sharedInstance()->outputBackend();
  if (!installedOn_ || installedOn_ == device) return;
  const bool wasRunning = running_.load();
  // A lost device's audio thread has stopped, so taking the renderer off it does not wait.
  uninstall();
  // A stopped engine, or a new device that is missing or closed, stays uninstalled; a later
  // start() installs it.
  if (!wasRunning || !device || !device->isOpen()) return;
  installOn(device);
  running_.store(true);
}

void AudioEngine::collectRetired() {
  renderer_.collect(installedOn_ == nullptr);
  armCollection();
}

void AudioEngine::resetForTesting() {
  uninstall();
  renderer_.publish(nullptr);
  renderer_.collect(true);
  mixer_.reset();
  events_.takeCompletion();
  std::lock_guard lock(playersMutex_);
  players_.clear();
}

void AudioEngine::attachPlayer(const std::shared_ptr<AudioPlayer>& player) {
  std::lock_guard lock(playersMutex_);
  // Expired players are pruned on each attach, so the list does not grow with players already
  // gone.
  std::erase_if(players_, [](const std::weak_ptr<AudioPlayer>& p) { return p.expired(); });
  players_.push_back(player);
}

void AudioEngine::deliverCompletions() {
  std::vector<std::pair<std::shared_ptr<AudioPlayer>, unsigned>> ended;
  {
    std::lock_guard lock(playersMutex_);
    for (const auto& weak : players_) {
      auto player = weak.lock();
      if (!player) continue;
      if (const unsigned count = player->takeCompletions()) ended.emplace_back(std::move(player), count);
    }
  }
  // Handlers run after the lock is released, so a handler may call attachPlayer(), which takes the
  // same mutex, without deadlock.
  for (const auto& [player, count] : ended) {
    // The handler is checked on each call: with a count of 3 and a handler that clears itself, it
    // runs once.
    for (unsigned i = 0; i < count && player->completionHandler(); ++i) player->completionHandler()();
  }
}

void AudioEngine::armCollection() {
  // At most one timer at a time, and none while nothing is waiting to be collected.
  if (collectionTimer_ || renderer_.retiredCount() == 0) return;
  // A block lasts milliseconds: by the next turn of this timeout the replaced graph is free.
  collectionTimer_ = g_timeout_add(
      20,
      [](gpointer context) -> gboolean {
        auto* self = static_cast<AudioEngine*>(context);
        self->renderer_.collect(self->installedOn_ == nullptr);
        // Fires again every 20 ms until every replaced graph has been collected.
        if (self->renderer_.retiredCount() > 0) return G_SOURCE_CONTINUE;
        // Cleared so that a later armCollection() can start a new timer.
        self->collectionTimer_ = 0;
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace audio
