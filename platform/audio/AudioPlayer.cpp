/*
 * Plays a whole decoded file from memory, and the main thread and the audio thread share only
 * atomics. create loads the file, converts it to the engine's rate and registers the player with
 * the engine. play and stop advance an epoch in command_, and beginBlock latches that epoch at the
 * start of a block, resetting the cursor and the gain. render copies frames with a gain ramp and
 * counts passes; a player that does not loop then marks its playback ended and signals a
 * completion for the main thread.
 */
#include "AudioPlayer.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "AudioEngine.h"

namespace audio {

// The third argument is ignored; the file is always read whole.
std::shared_ptr<AudioPlayer> AudioPlayer::create(std::shared_ptr<AudioFile> file, bool looping, bool,
                                                 std::function<void()> completionHandler,
                                                 foundation::NSErrorPtr* error) {
  if (!file || !file->url()) {
    foundation::setError(error, std::make_shared<foundation::NSError>(kAudioErrorDomain, 8,
                                                                      "Cannot create a player without a file"));
    return nullptr;
  }
  auto& engine = AudioEngine::shared();
  SampleBuffer buffer;
  foundation::NSErrorPtr failure;
  // The samples are converted to the engine's current rate, so the buffer matches the blocks the
  // player is asked for.
  if (!loadSampleBuffer(file->url()->path(), engine.sampleRate(), &buffer, &failure)) {
    std::cerr << "AudioPlayer: " << (failure ? failure->localizedDescription() : "the file could not be read") << std::endl;
    foundation::setError(error, std::move(failure));
    return nullptr;
  }
  auto player = std::make_shared<AudioPlayer>(std::move(file), std::move(buffer), looping,
                                              std::move(completionHandler));
  // The player is registered only once loading has succeeded, so a failed create leaves nothing
  // behind in the engine.
  engine.attachPlayer(player);
  return player;
}

AudioPlayer::AudioPlayer(std::shared_ptr<AudioFile> file, SampleBuffer buffer, bool looping,
                         std::function<void()> completionHandler)
    : file_(std::move(file)),
      buffer_(std::move(buffer)),
      completionHandler_(std::move(completionHandler)),
      looping_(looping) {}

void AudioPlayer::prepare(const RenderContext& context) {
  // Written only when it changes: a live player prepared again by a new graph keeps its sink.
  if (events_ != context.events) events_ = context.events;
}

// The low two bits hold the command; the epoch above them is ignored here.
bool AudioPlayer::isPlaying() const { return (command_.load() & 3) == kPlay; }

void AudioPlayer::issue(Command command) {
  std::uint64_t current = command_.load();
  // Every issue advances the epoch, even for a repeated play: current 9 (epoch 2, kPlay) becomes
  // 13 (epoch 3, kPlay), so beginBlock sees a change and restarts from frame 0.
  while (!command_.compare_exchange_weak(current, (((current >> 2) + 1) << 2) | command)) {
  }
}

void AudioPlayer::play() { issue(kPlay); }

void AudioPlayer::stop() {
  // Only a playing player is stopped; on a stopped or ended one the epoch does not move and
  // nothing happens.
  if ((command_.load() & 3) == kPlay) issue(kStopped);
}

// Zero, negative values and NaN all fail the test and store 0.
void AudioPlayer::setVolume(double volume) { volume_.store(volume > 0 ? static_cast<float>(volume) : 0.0f); }

bool AudioPlayer::beginBlock() noexcept {
  const std::uint64_t command = command_.load();
  // The same epoch means no new command, and false tells downstream stages that nothing was
  // restarted.
  if ((command >> 2) == (latched_ >> 2)) return false;
  latched_ = command;
  active_ = (command & 3) == kPlay;
  cursor_ = 0;
  // A new command takes the volume at once, with no ramp from the old level.
  gain_ = volume_.load(std::memory_order_relaxed);
  return true;
}

void AudioPlayer::endByItself() noexcept {
  active_ = false;
  // Only the playback this block was rendering may end: a play() or stop() issued since then
  // has a newer epoch, the exchange fails, and the next block takes that command up.
  std::uint64_t expected = latched_;
  // kEnded keeps the latched epoch, so the next beginBlock sees no change; isPlaying turns false.
  if ((latched_ & 3) == kPlay && command_.compare_exchange_strong(expected, (latched_ & ~std::uint64_t{3}) | kEnded)) {
    completionsPending_.fetch_add(1);
    if (events_) events_->signalCompletion();
  }
}

void AudioPlayer::render(float* const* out, std::uint32_t frames) noexcept {
  const float target = volume_.load(std::memory_order_relaxed);
  const std::int64_t total = buffer_.frames();
  // The gain follows the volume while silent, so a later ramp starts from the current level.
  if (!active_ || total == 0) {
    std::memset(out[0], 0, frames * sizeof(float));
    std::memset(out[1], 0, frames * sizeof(float));
    gain_ = target;
    return;
  }

  // The gain moves from last block's value to the new one across this block.
  const float step = (target - gain_) / static_cast<float>(frames);
  std::uint32_t done = 0;
  while (done < frames) {
    // n is bounded by the frames left in the block and the frames left in the file.
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(frames - done, total - cursor_));
    const float* left = buffer_.left.data() + cursor_;
    const float* right = buffer_.right.data() + cursor_;
    for (std::uint32_t i = 0; i < n; ++i) {
      const float g = gain_ + step * static_cast<float>(done + i + 1);
      out[0][done + i] = left[i] * g;
      out[1][done + i] = right[i] * g;
    }
    done += n;
    cursor_ += n;
    if (cursor_ < total) break;
    // End of the file: the pass is counted and the cursor rewinds, so a looping player goes on
    // filling the same block from frame 0.
    passes_.fetch_add(1, std::memory_order_relaxed);
    cursor_ = 0;
    if (!looping_.load()) {
      endByItself();
      // After a playback ends by itself, the rest of the block is silence.
      std::memset(out[0] + done, 0, (frames - done) * sizeof(float));
      std::memset(out[1] + done, 0, (frames - done) * sizeof(float));
      break;
    }
  }
  gain_ = target;
  // After an end the published position is 0, because the cursor was rewound.
  position_.store(cursor_, std::memory_order_relaxed);
}

}  // namespace audio
