#pragma once
// Keeps a loop's attacks crisp at the output of the time-pitch stage. A phase vocoder spreads a
// drum hit over its analysis window: the attack softens and an echo of it comes before it. Since
// the loop is in memory and its attacks are known, each one is played untouched instead: the
// stretched signal is lowered to the loop's own level just before the hit, the hit's first
// milliseconds are read from the loop at its own speed (so its pitch is the file's), and the
// stretched signal then takes over again with an equal-power crossfade.
#include <array>
#include <cstdint>

#include "SampleBuffer.h"

namespace audio {

class AttackKeeper {
 public:
  /// Serves the loop in `buffer` (which must outlive the keeper); none when null.
  explicit AttackKeeper(const SampleBuffer* buffer, double sampleRate);

  /// The input starts again from its first frame, at `rate`. Audio thread.
  void restart(double rate) noexcept;
  /// The stage plays at `rate` from now; the output reflects it after `latencyFrames` frames,
  /// the time the stretcher holds audio. Audio thread.
  void setRate(double rate, std::int64_t latencyFrames) noexcept;
  /// Advances over `frames` frames of stage output and, when `active`, replaces the attacks that
  /// fall in them, at `volume` (the player's gain). Audio thread.
  void process(float* const* out, std::uint32_t frames, bool active, bool looping, float volume) noexcept;

 private:
  bool plan(double rate, bool looping) noexcept;
  float sampleAt(const SampleVector& channel, std::int64_t frame, bool looping) const noexcept;

  const SampleBuffer* buffer_;
  const double sampleRate_;
  // Frame of the loop (counted across passes) that the next output frame plays.
  double position_ = 0.0;
  double rate_ = 1.0;
  // Rates set but not yet heard, with the output frame from which each is: a delay line of the
  // rate, so a slider that moves faster than the stretcher's delay is still followed exactly.
  struct Pending {
    std::int64_t from = 0;
    double rate = 1.0;
  };
  std::array<Pending, 64> pending_{};
  std::size_t pendingFirst_ = 0, pendingCount_ = 0;
  std::int64_t frame_ = 0;  // output frames since the restart
  // The next attack, counted across passes.
  std::size_t next_ = 0;
  std::int64_t pass_ = 0;
  // The splice being played or prepared.
  bool planned_ = false;
  std::int64_t start_ = 0;       // loop frame (across passes) where the splice starts
  std::int64_t duckFrames_ = 0;  // output frames over which the stretched signal is lowered
  std::int64_t holdFrames_ = 0;  // output frames it stays lowered before the splice
  float floor_ = 0.0f;           // gain it is lowered to
  std::int64_t body_ = 0;        // frames of the loop played untouched
  std::int64_t played_ = -1;     // frames of the splice played so far; -1 before it starts
  float duckGain_ = 1.0f;        // gain of the stretched signal as the duck last left it
  double retryAt_ = 0.0;         // position before which no attack is looked for
};

}  // namespace audio
