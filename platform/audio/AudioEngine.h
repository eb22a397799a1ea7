#pragma once
// The process-wide audio graph engine: player → time-pitch → mixer → output node, rendered on the
// audio session's output device.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AVAudioEngine.h"
#include "AudioNode.h"
#include "EngineEvents.h"
#include "GraphRenderer.h"
#include "Mixer.h"
#include "OutputBackend.h"
#include "foundation/NSError.h"

namespace audio {

class AudioPlayer;

/// What the audio thread has done, read from atomics.
struct RenderCounters {
  std::uint64_t blocks = 0;     ///< blocks rendered by the engine
  std::uint64_t underruns = 0;  ///< chunks the time-pitch stage could not fill
  std::uint64_t xruns = 0;      ///< blocks the device could not deliver in time
};

class AudioEngine {
 public:
  /// The one engine of the process; never destroyed, so no audio thread can outlive it.
  static AudioEngine& shared();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  /// The engine object with its output node.
  std::shared_ptr<AVAudioEngine> engine() const { return avEngine_; }
  /// Ends rendering (the device stays open) and deactivates the session; false, with an error,
  /// when either fails.
  bool stop(foundation::NSErrorPtr* error);
  /// Sets and activates the session from the settings, then connects a new mixer fed by `node`
  /// to the output in place of what was there. When the session cannot be set, the previous
  /// connection stays (the session prints its own line); nothing is reported to the caller.
  void setOutput(std::shared_ptr<AudioNode> node);
  /// Prepares the graph, sets and activates the session again and starts rendering on the
  /// session's device; false, with an error, when any of these fails.
  bool start(foundation::NSErrorPtr* error);
  /// Whether the engine renders.
  bool isRunning() const { return running_.load(); }

  /// The mixer now connected to the output (null before the first setOutput).
  std::shared_ptr<Mixer> outputMixer() const;
  /// The rate nodes are made for: the session device's, else the settings' rate.
  double sampleRate() const;
  /// The largest block the device asks for (the settings' buffer length before there is one).
  std::uint32_t maxBlockFrames() const;
  /// Counters of the audio thread.
  RenderCounters renderCounters() const;
  /// Replaced graphs not yet freed.
  std::size_t retiredGraphCount() const { return renderer_.retiredCount(); }
  /// Frees the replaced graphs no block can still be using; done by every call above as well,
  /// and by a main-loop timeout armed only while some wait. Main thread.
  void collectRetired();

  /// Stops rendering and forgets the graph (between tests).
  void resetForTesting();

  /// Registers a new player so its completion can be delivered. Main thread.
  void attachPlayer(const std::shared_ptr<AudioPlayer>& player);
  /// Runs the handlers of players whose playback ended by itself. Main thread.
  void deliverCompletions();

 private:
  AudioEngine();
  void uninstall();
  /// Moves the renderer to `device`, the graph prepared for it, unless it is there already.
  void installOn(OutputBackend* device);
  /// The session replaced its device: a running engine goes on rendering on the new one.
  void followOutputDevice();
  /// While replaced graphs wait, a main-loop timeout collects them; none runs otherwise.
  void armCollection();
  /// What nodes are prepared for on `device` (or the settings before there is one).
  RenderContext renderContext(OutputBackend* device);

  const std::shared_ptr<AVAudioEngine> avEngine_;
  GraphRenderer renderer_;
  OutputBackend* installedOn_ = nullptr;
  std::atomic<bool> running_{false};
  std::shared_ptr<Mixer> mixer_;

  std::mutex playersMutex_;
  std::vector<std::weak_ptr<AudioPlayer>> players_;
  EngineEvents events_{[this] {
    if (events_.takeCompletion()) deliverCompletions();
  }};
  unsigned collectionTimer_ = 0;
};

}  // namespace audio
