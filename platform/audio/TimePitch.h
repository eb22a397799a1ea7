#pragma once
// The time-pitch node: plays its input faster or slower without changing its pitch.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AttackKeeper.h"
#include "AudioNode.h"
#include "FrameFifo.h"
#include "GrainSkipper.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace audio {

class AudioPlayer;

class TimePitch : public AudioNode {
 public:
  static constexpr double kMinimumRate = 0.03125;
  static constexpr double kMaximumRate = 32.0;

  /// A node fed by `input` (connected at once), at `rate` (a speed factor, 1 the input's own
  /// speed), shifted by `pitch` cents. `overlap` is kept for the caller; the stretcher chooses its
  /// own analysis windows.
  static std::shared_ptr<TimePitch> create(std::shared_ptr<AudioNode> input, double rate = 1.0,
                                           double pitch = 0.0, double overlap = 8.0);

  TimePitch(std::shared_ptr<AudioNode> input, double rate, double pitch, double overlap, double sampleRate);
  ~TimePitch() override;

  /// Held between kMinimumRate and kMaximumRate; heard from the next block, without a click.
  void setRate(double rate);
  double rate() const { return rate_.load(); }
  double pitch() const { return pitch_; }
  double overlap() const { return overlap_; }
  const std::shared_ptr<AudioNode>& input() const { return input_; }
  /// Blocks the stretcher could not fill in time (filled with silence instead).
  std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

  void prepare(const RenderContext& context) override;
  void render(float* const* out, std::uint32_t frames) noexcept override;

 private:
  void prime(bool runAhead) noexcept;
  void applyRate(double rate) noexcept;
  void restart() noexcept;
  void runAhead() noexcept;
  void fill(AudioNode& source, std::uint32_t frames) noexcept;
  void feed(AudioNode& source, std::uint32_t frames) noexcept;
  void renderChunk(float* const* out, std::uint32_t frames) noexcept;
  void mixDirect(float* const* out, std::uint32_t frames) noexcept;

  const std::shared_ptr<AudioNode> input_;
  const double pitch_;
  const double overlap_;
  std::atomic<double> rate_;
  std::atomic<std::uint64_t> underruns_{0};
  static_assert(std::atomic<double>::is_always_lock_free);

  // Set by the first prepare, or by the first render of a node never prepared; a later prepare
  // (the node already playing) leaves the stretcher to the audio thread.
  std::atomic<bool> primed_{false};
  std::atomic<EngineEvents*> events_{nullptr};
  // The input's loop, when it is a player, for the attacks.
  const AudioPlayer* player_ = nullptr;
  const double sampleRate_;

  // Audio thread only once the node is rendered; prepared on the main thread before that.
  std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
  AttackKeeper attacks_;
  GrainSkipper skipper_;
  FrameFifo direct_;
  std::vector<float> inLeft_, inRight_, scratchLeft_, scratchRight_;
  double appliedRate_ = 0.0;
  double stretchRate_ = 1.0;
  double skipFactor_ = 1.0;
  std::int64_t drop_ = 0;
  // Input frames the stretcher was given from the loop itself before the input started; the
  // input's own are skipped (or only played directly) until it has caught up.
  std::int64_t ahead_ = 0;
  std::int64_t silentFed_ = 0;
  std::int64_t latency_ = 0;     // half the stretcher's start delay
  double previousRate_ = 1.0;    // the rate before the last change
  std::uint32_t fadeLeft_ = 0;
  bool fresh_ = true;  // restarted and not yet heard
  bool bypass_ = false;
};

}  // namespace audio
