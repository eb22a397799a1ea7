#pragma once
// The buffered file player: a whole file in memory, played from its start, once or looping.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "AudioFile.h"
#include "AudioNode.h"
#include "SampleBuffer.h"

namespace audio {

class AudioPlayer : public AudioNode {
 public:
  /// Opens the file again from its URL, reads all of it, converts it to the engine's rate and
  /// stereo, and attaches the player to the engine; none, with an error, when the file cannot be
  /// read. `lazyBuffering` is accepted for the caller's sake: the file is always read whole here.
  /// The completion handler runs on the main thread when a playback ends by itself.
  static std::shared_ptr<AudioPlayer> create(std::shared_ptr<AudioFile> file, bool looping, bool lazyBuffering,
                                             std::function<void()> completionHandler,
                                             foundation::NSErrorPtr* error);

  AudioPlayer(std::shared_ptr<AudioFile> file, SampleBuffer buffer, bool looping,
              std::function<void()> completionHandler);

  /// True from play() until stop() or the end of a playback that does not loop.
  bool isPlaying() const;
  /// Starts playback from the start of the file (restarts it when already playing).
  void play();
  /// Ends playback at once; no completion handler runs.
  void stop();
  /// Switched off while playing, the playback ends at the end of the current pass.
  void setLooping(bool looping) { looping_.store(looping); }
  bool looping() const { return looping_.load(); }
  /// Gain applied to the file; at or below 0 it is 0, there is no upper bound.
  void setVolume(double volume);
  double volume() const { return volume_.load(); }

  const std::shared_ptr<AudioFile>& file() const { return file_; }
  /// Length of the loaded sound in frames at the engine's rate.
  std::int64_t frameCount() const { return buffer_.frames(); }
  double sampleRate() const { return buffer_.sampleRate; }
  /// The loaded sound, at the engine's rate, with its attacks.
  const SampleBuffer& buffer() const { return buffer_; }
  /// Frame of the file the audio thread reached at the end of its last block.
  std::int64_t position() const { return position_.load(std::memory_order_relaxed); }
  /// Passes played to their end since creation.
  std::uint64_t passesCompleted() const { return passes_.load(std::memory_order_relaxed); }

  void prepare(const RenderContext& context) override;
  void render(float* const* out, std::uint32_t frames) noexcept override;
  bool beginBlock() noexcept override;
  bool isSilentNow() const noexcept override { return !active_; }

  /// Takes the completions the audio thread has signalled since the last call. Main thread.
  unsigned takeCompletions() { return completionsPending_.exchange(0); }
  /// The handler given at creation (may be empty).
  const std::function<void()>& completionHandler() const { return completionHandler_; }

 private:
  enum Command : std::uint64_t { kStopped = 0, kPlay = 1, kEnded = 2 };
  void issue(Command command);
  void endByItself() noexcept;

  std::shared_ptr<AudioFile> file_;
  const SampleBuffer buffer_;
  const std::function<void()> completionHandler_;

  // Written by the main thread, read by the audio thread.
  std::atomic<bool> looping_;
  std::atomic<float> volume_{1.0f};
  // Epoch in the high bits, command in the low two; the audio thread only turns kPlay into kEnded
  // for the epoch it is playing, so a later play() or stop() is never lost.
  std::atomic<std::uint64_t> command_{kStopped};
  std::atomic<unsigned> completionsPending_{0};
  std::atomic<std::int64_t> position_{0};
  std::atomic<std::uint64_t> passes_{0};
  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

  // Set by prepare before the player is first rendered.
  EngineEvents* events_ = nullptr;

  // Audio thread only.
  std::uint64_t latched_ = kStopped;
  bool active_ = false;
  std::int64_t cursor_ = 0;
  float gain_ = 1.0f;
};

}  // namespace audio
