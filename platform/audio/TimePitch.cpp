#include "TimePitch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AudioEngine.h"
#include "AudioPlayer.h"
#include "LoopReader.h"
#include "StretcherPool.h"

namespace audio {
namespace {

using RubberBand::RubberBandStretcher;

// Largest input handed to the stretcher in one call; it is told so before its first use, so
// process() never has to grow a buffer on the audio thread.
constexpr std::uint32_t kMaxProcess = 4096;
// Output is produced in chunks of at most this many frames, whatever the block size.
constexpr std::uint32_t kChunk = 1024;
// Above this speed the input is thinned out before the stretcher, which then runs at kSkipStretch.
constexpr double kSkipAbove = 9.0;
constexpr double kSkipStretch = 8.0;
// Frames over which the unprocessed signal gives way to the stretched one.
constexpr std::uint32_t kBypassFade = 256;
// Least input handed over when the stretcher asks for none but has too little output.
constexpr std::size_t kMinimumFeed = 128;
// Feeds per output chunk before giving up and counting an underrun.
constexpr int kMaxFeeds = 64;

constexpr RubberBandStretcher::Options kOptions = RubberBandStretcher::OptionProcessRealTime |
                                                  RubberBandStretcher::OptionEngineFiner |
                                                  RubberBandStretcher::OptionWindowShort;

// Attacks are played untouched from this speed up to kSkipAbove; below it the stretcher's own
// output is kept, since a hit read at the loop's speed would end long before its stretched tail.
constexpr double kKeepAttacksFrom = 0.3;

double clampRate(double rate) {
  if (!(rate >= TimePitch::kMinimumRate)) return TimePitch::kMinimumRate;  // also NaN
  return std::min(rate, TimePitch::kMaximumRate);
}

}  // namespace

std::shared_ptr<TimePitch> TimePitch::create(std::shared_ptr<AudioNode> input, double rate, double pitch,
                                             double overlap) {
  return std::make_shared<TimePitch>(std::move(input), rate, pitch, overlap, AudioEngine::shared().sampleRate());
}

TimePitch::TimePitch(std::shared_ptr<AudioNode> input, double rate, double pitch, double overlap,
                     double sampleRate)
    : input_(std::move(input)),
      pitch_(pitch),
      overlap_(overlap),
      rate_(clampRate(rate)),
      player_(dynamic_cast<const AudioPlayer*>(input_.get())),
      sampleRate_(sampleRate),
      stretcher_(StretcherPool::take(sampleRate, kOptions)),
      attacks_(player_ && pitch == 0.0 ? &player_->buffer() : nullptr, sampleRate),
      direct_(4 * kMaxProcess + 2 * kChunk + 8192),
      inLeft_(kMaxProcess),
      inRight_(kMaxProcess),
      scratchLeft_(std::max(kChunk, kMaxProcess)),
      scratchRight_(std::max(kChunk, kMaxProcess)) {
  stretcher_->setMaxProcessSize(kMaxProcess);
  stretcher_->setPitchScale(std::pow(2.0, pitch_ / 1200.0));
}

TimePitch::~TimePitch() { StretcherPool::give(std::move(stretcher_), sampleRate_, kOptions); }

void TimePitch::setRate(double rate) { rate_.store(clampRate(rate)); }

void TimePitch::prepare(const RenderContext& context) {
  if (input_) input_->prepare(context);
  events_.store(context.events, std::memory_order_relaxed);
  prime(true);
}

void TimePitch::prime(bool ahead) noexcept {
  bool expected = false;
  if (!primed_.compare_exchange_strong(expected, true)) return;
  applyRate(rate_.load());
  restart();
  // A player not yet playing starts from its first frame, which is known now: the stretcher is
  // run through its start here, on the main thread, instead of in the first block.
  if (ahead && player_ && !player_->isPlaying()) runAhead();
}

void TimePitch::applyRate(double rate) noexcept {
  appliedRate_ = rate;
  double stretch = rate;
  skipFactor_ = 1.0;
  if (rate > kSkipAbove) {
    stretch = kSkipStretch;
    skipFactor_ = rate / kSkipStretch;
  }
  if (stretch != stretchRate_) {
    stretchRate_ = stretch;
    stretcher_->setTimeRatio(1.0 / stretch);
  }
  if (bypass_ && rate != 1.0 && fadeLeft_ == 0) fadeLeft_ = kBypassFade;
  // The stretched output follows a new rate once what the stretcher analysed at the old one has
  // come out: measured, about half its start delay times the old rate, in output frames.
  attacks_.setRate(rate, static_cast<std::int64_t>(static_cast<double>(latency_) * previousRate_));
  previousRate_ = rate;
}

void TimePitch::restart() noexcept {
  stretcher_->reset();
  skipper_.reset();
  direct_.clear();
  // The start pad is silence the stretcher's window needs before the first real frame; its start
  // delay is output that belongs to that pad and is dropped, so the input's first frame comes
  // out first.
  std::memset(inLeft_.data(), 0, kMaxProcess * sizeof(float));
  std::memset(inRight_.data(), 0, kMaxProcess * sizeof(float));
  const float* pad[2] = {inLeft_.data(), inRight_.data()};
  std::size_t left = stretcher_->getPreferredStartPad();
  while (left > 0) {
    const std::size_t n = std::min<std::size_t>(left, kMaxProcess);
    stretcher_->process(pad, n, false);
    left -= n;
  }
  drop_ = static_cast<std::int64_t>(stretcher_->getStartDelay());
  latency_ = drop_ / 2;
  ahead_ = 0;
  attacks_.restart(appliedRate_);
  // At the input's own speed and pitch the input itself is played, sample for sample, until the
  // rate first changes; the stretcher runs alongside so it can take over without a seam.
  bypass_ = appliedRate_ == 1.0 && pitch_ == 0.0;
  fadeLeft_ = 0;
  silentFed_ = 0;
  fresh_ = true;
}

void TimePitch::runAhead() noexcept {
  // The start costs the stretcher about ten blocks of work: its start delay is analysed and
  // dropped before the first frame comes out. Done on the loop read as the player will give it
  // (the same frames, at its volume), the first chunk is ready when playback begins.
  LoopReader loop(player_->buffer(), player_->looping(), static_cast<float>(player_->volume()));
  fill(loop, kChunk);
  ahead_ = loop.framesRead();
}

void TimePitch::feed(AudioNode& source, std::uint32_t frames) noexcept {
  float* in[2] = {inLeft_.data(), inRight_.data()};
  const bool live = &source == input_.get();
  // The input's frames the stretcher already had are read past; played directly, they are kept.
  while (live && ahead_ > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(ahead_, kMaxProcess));
    input_->render(in, n);
    if (bypass_ && !direct_.push(in, n)) bypass_ = false;
    ahead_ -= n;
  }
  skipper_.read(source, in, frames, skipFactor_);
  if (live && bypass_ && !direct_.push(in, frames)) bypass_ = false;
  stretcher_->process(in, frames, false);
  if (live) silentFed_ = input_->isSilentNow() ? silentFed_ + frames : 0;
}

void TimePitch::fill(AudioNode& source, std::uint32_t frames) noexcept {
  float* scratch[2] = {scratchLeft_.data(), scratchRight_.data()};
  for (int feeds = 0;;) {
    const int available = stretcher_->available();
    if (drop_ > 0 && available > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>({drop_, available, kChunk}));
      drop_ -= static_cast<std::int64_t>(stretcher_->retrieve(scratch, n));
      continue;
    }
    if (drop_ == 0 && available >= static_cast<int>(frames)) break;
    if (++feeds > kMaxFeeds) break;
    // When speeding up, the stretcher can report that it needs nothing while it still holds back
    // the output asked for; it then gets what the missing output is worth at the current speed.
    std::size_t required = stretcher_->getSamplesRequired();
    if (required == 0) {
      const double missing = static_cast<double>(frames) - std::max(available, 0);
      required = static_cast<std::size_t>(std::ceil(missing * stretchRate_)) + kMinimumFeed;
    }
    feed(source, static_cast<std::uint32_t>(std::min<std::size_t>(required, kMaxProcess)));
  }
}

void TimePitch::renderChunk(float* const* out, std::uint32_t frames) noexcept {
  fill(*input_, frames);
  const int available = drop_ == 0 ? stretcher_->available() : 0;
  const std::size_t got =
      available > 0 ? stretcher_->retrieve(out, std::min<std::size_t>(frames, static_cast<std::size_t>(available))) : 0;
  if (got < frames) {
    std::memset(out[0] + got, 0, (frames - got) * sizeof(float));
    std::memset(out[1] + got, 0, (frames - got) * sizeof(float));
    if (!bypass_) {
      underruns_.fetch_add(1, std::memory_order_relaxed);
      if (EngineEvents* events = events_.load(std::memory_order_relaxed)) events->countUnderrun();
    }
  }
  if (bypass_) mixDirect(out, frames);
}

void TimePitch::mixDirect(float* const* out, std::uint32_t frames) noexcept {
  if (direct_.size() < frames) feed(*input_, frames - direct_.size());
  float* direct[2] = {scratchLeft_.data(), scratchRight_.data()};
  if (!bypass_ || !direct_.pop(direct, frames)) {
    bypass_ = false;
    return;
  }
  for (std::uint32_t i = 0; i < frames; ++i) {
    if (fadeLeft_ == 0) {
      out[0][i] = direct[0][i];
      out[1][i] = direct[1][i];
      continue;
    }
    const float w = static_cast<float>(fadeLeft_) / kBypassFade;
    out[0][i] = direct[0][i] * w + out[0][i] * (1.0f - w);
    out[1][i] = direct[1][i] * w + out[1][i] * (1.0f - w);
    if (--fadeLeft_ == 0) {
      bypass_ = false;
      direct_.clear();
      break;  // the rest of the chunk is the stretched signal already in `out`

    }
  }
}

void TimePitch::render(float* const* out, std::uint32_t frames) noexcept {
  const double rate = rate_.load(std::memory_order_relaxed);
  if (!primed_.load(std::memory_order_acquire)) prime(false);
  if (rate != appliedRate_) applyRate(rate);
  // A play or stop of the input starts the stretcher afresh, so a new playback begins on time
  // and a stopped one is silent at once instead of playing out what the stretcher holds.
  if (input_->beginBlock() && !fresh_) restart();
  // Once the input has been silent for longer than anything the stretcher can hold, there is
  // nothing left to play: settle into the fresh state and stop processing silence.
  if (!fresh_ && silentFed_ > static_cast<std::int64_t>(4 * kMaxProcess)) restart();
  if (fresh_ && input_->isSilentNow()) {
    std::memset(out[0], 0, frames * sizeof(float));
    std::memset(out[1], 0, frames * sizeof(float));
    return;
  }
  // From here the playback is heard; a later play or stop starts the stretcher afresh.
  fresh_ = false;
  std::uint32_t done = 0;
  while (done < frames) {
    const std::uint32_t n = std::min(kChunk, frames - done);
    float* chunk[2] = {out[0] + done, out[1] + done};
    renderChunk(chunk, n);
    const bool keep = !bypass_ && appliedRate_ >= kKeepAttacksFrom && appliedRate_ <= kSkipAbove;
    if (player_) attacks_.process(chunk, n, keep, player_->looping(), static_cast<float>(player_->volume()));
    done += n;
  }
}

}  // namespace audio
