#include "AttackKeeper.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
// Times in seconds.
constexpr double kLead = 0.001;      // the splice starts this long before the hit, fading in
constexpr double kFadeBack = 0.006;  // crossfade from the splice back to the stretched signal
constexpr double kHold = 0.020;      // longest the stretched signal stays lowered before a hit,
                                     // at the loop's speed or faster
constexpr double kDuck = 0.005;      // longest it takes to lower it
constexpr double kBody = 0.025;      // frames of the hit played untouched, at the loop's speed or faster
constexpr double kLongestBody = 0.060;
constexpr double kShortestBody = 0.002;
}  // namespace

AttackKeeper::AttackKeeper(const SampleBuffer* buffer, double sampleRate)
    : buffer_(buffer && !buffer->attacks.empty() && buffer->frames() > 0 ? buffer : nullptr),
      sampleRate_(sampleRate) {}

void AttackKeeper::restart(double rate) noexcept {
  position_ = 0.0;
  rate_ = rate;
  pendingFirst_ = pendingCount_ = 0;
  frame_ = 0;
  next_ = 0;
  pass_ = 0;
  planned_ = false;
  played_ = -1;
  duckGain_ = 1.0f;
  retryAt_ = 0.0;
}

void AttackKeeper::setRate(double rate, std::int64_t latencyFrames) noexcept {
  const double last = pendingCount_ > 0 ? pending_[(pendingFirst_ + pendingCount_ - 1) % pending_.size()].rate : rate_;
  if (rate == last) return;
  if (pendingCount_ == pending_.size()) {
    // Full (64 changes within one delay): the oldest is taken as heard now.
    rate_ = pending_[pendingFirst_].rate;
    pendingFirst_ = (pendingFirst_ + 1) % pending_.size();
    --pendingCount_;
  }
  pending_[(pendingFirst_ + pendingCount_) % pending_.size()] = {frame_ + latencyFrames, rate};
  ++pendingCount_;
}

float AttackKeeper::sampleAt(const SampleVector& channel, std::int64_t frame, bool looping) const noexcept {
  const auto length = static_cast<std::int64_t>(channel.size());
  if (looping) frame = ((frame % length) + length) % length;
  if (frame < 0 || frame >= length) return 0.0f;
  return channel[static_cast<std::size_t>(frame)];
}

// Chooses the next attack ahead of the position and how to splice it; false when there is none.
bool AttackKeeper::plan(double rate, bool looping) noexcept {
  const auto& attacks = buffer_->attacks;
  const std::int64_t length = buffer_->frames();
  const auto lead = static_cast<std::int64_t>(kLead * sampleRate_);
  const auto count = attacks.size();
  // Attacks already passed (after a restart, a jump in rate or time out of the band) are skipped.
  if (pass_ * length + attacks[next_].frame + length < position_) {
    pass_ = static_cast<std::int64_t>(position_ / static_cast<double>(length));
    next_ = 0;
  }
  for (;;) {
    if (!looping && pass_ > 0) return false;
    const Attack& attack = attacks[next_];
    const std::int64_t frame = pass_ * length + attack.frame;
    const Attack& before = attacks[(next_ + count - 1) % count];
    const Attack& after = attacks[(next_ + 1) % count];
    const auto gap = [&](std::int64_t from, std::int64_t to) {
      const std::int64_t g = ((to - from) % length + length) % length;
      return static_cast<double>(g == 0 ? length : g);
    };
    const double gapBefore = gap(before.frame, attack.frame);  // loop frames
    const double gapAfter = gap(attack.frame, after.frame);
    // Output frames of the lowering before this hit and before the next one.
    const auto lowering = [&](double gapFrames, double* hold, double* duck) {
      const double out = gapFrames / rate;
      // Slowed down, the stretcher's echo of a hit reaches further ahead of it.
      *hold = std::min(kHold / std::min(rate, 1.0) * sampleRate_, 0.25 * out);
      *duck = std::min(kDuck * sampleRate_, 0.1 * out);
    };
    double hold, duck, nextHold, nextDuck;
    lowering(gapBefore, &hold, &duck);
    lowering(gapAfter, &nextHold, &nextDuck);
    const double nominal = std::min(kLongestBody, kBody / std::min(rate, 1.0)) * sampleRate_;
    const double body = std::min({nominal, gapAfter - 2.0 * static_cast<double>(lead),
                                  gapAfter / rate - kFadeBack * sampleRate_ - nextHold - nextDuck - lead});
    const bool ahead = static_cast<double>(frame - lead) >= position_;
    if (ahead && body >= kShortestBody * sampleRate_) {
      start_ = frame - lead;
      holdFrames_ = static_cast<std::int64_t>(hold);
      duckFrames_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(duck));
      body_ = static_cast<std::int64_t>(body);
      floor_ = std::min(1.0f, 2.0f * attack.before);
      played_ = -1;
      return true;
    }
    if (++next_ == count) {
      next_ = 0;
      ++pass_;
    }
    // A hit too close to its neighbours at this speed is left to the stretcher; the next one is
    // looked at once the output has passed it.
    if (ahead) {
      retryAt_ = static_cast<double>(frame);
      return false;
    }
  }
}

void AttackKeeper::process(float* const* out, std::uint32_t frames, bool active, bool looping, float volume) noexcept {
  if (!buffer_) return;
  const auto lead = static_cast<std::int64_t>(kLead * sampleRate_);
  const auto fadeBack = static_cast<std::int64_t>(kFadeBack * sampleRate_);
  for (std::uint32_t i = 0; i < frames; ++i) {
    while (pendingCount_ > 0 && pending_[pendingFirst_].from <= frame_) {
      rate_ = pending_[pendingFirst_].rate;
      pendingFirst_ = (pendingFirst_ + 1) % pending_.size();
      --pendingCount_;
    }
    ++frame_;
    // Out of the band no splice is planned, and a planned one is dropped unless the stretched
    // signal is already being lowered for it: that one is played to its end, so leaving the band
    // never makes the gain jump.
    if (!planned_ && active && position_ >= retryAt_) planned_ = plan(rate_, looping);
    if (planned_ && !active && played_ < 0 && duckGain_ == 1.0f) planned_ = false;
    float stretched = 1.0f, spliced = 0.0f;
    if (planned_ && played_ < 0) {
      const double until = (static_cast<double>(start_) - position_) / rate_;  // output frames
      if (until > static_cast<double>(holdFrames_ + duckFrames_)) {
        stretched = 1.0f;
      } else if (until > static_cast<double>(holdFrames_)) {
        const double x = (until - static_cast<double>(holdFrames_)) / static_cast<double>(duckFrames_);
        stretched = static_cast<float>(floor_ + (1.0 - floor_) * x);
      } else if (until > 0) {
        stretched = floor_;
      } else {
        played_ = 0;
      }
      duckGain_ = stretched;
    }
    if (played_ >= 0) {
      const std::int64_t k = played_;
      if (k < lead) {
        spliced = static_cast<float>(k) / static_cast<float>(lead);
        stretched = duckGain_ * (1.0f - spliced);
      } else if (k < lead + body_) {
        spliced = 1.0f;
        stretched = 0.0f;
      } else if (k < lead + body_ + fadeBack) {
        const double x = (static_cast<double>(k - lead - body_) + 0.5) / static_cast<double>(fadeBack);
        spliced = static_cast<float>(std::cos(M_PI / 2 * x));
        stretched = static_cast<float>(std::sin(M_PI / 2 * x));
      } else {
        planned_ = false;
        played_ = -1;
        duckGain_ = 1.0f;
        if (++next_ == buffer_->attacks.size()) {
          next_ = 0;
          ++pass_;
        }
      }
      if (played_ >= 0) {
        const std::int64_t frame = start_ + k;
        out[0][i] = stretched * out[0][i] + spliced * volume * sampleAt(buffer_->left, frame, looping);
        out[1][i] = stretched * out[1][i] + spliced * volume * sampleAt(buffer_->right, frame, looping);
        ++played_;
      }
    } else if (stretched != 1.0f) {
      out[0][i] *= stretched;
      out[1][i] *= stretched;
    }
    position_ += rate_;
  }
}

}  // namespace audio
