#include "LoopResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace audio {
namespace {

// Frames handed to libsoxr per call, in and out: small reused buffers instead of whole-loop
// copies, so a load touches few fresh pages.
constexpr std::int64_t kChunk = 16384;
// Input frames of the loop's own end fed before its start, and of its start fed after its end:
// more than the filter reaches at any ratio, so it sees the periodic signal on both sides.
constexpr std::int64_t kContext = 4096;

struct SoxrDeleter {
  void operator()(soxr_t s) const { soxr_delete(s); }
};

}  // namespace

LoopResampler::LoopResampler(double inRate, double outRate) : inRate_(inRate), outRate_(outRate) {}

std::int64_t LoopResampler::outputFrames(std::int64_t inFrames) const {
  return std::max<std::int64_t>(1, std::llround(static_cast<double>(inFrames) * outRate_ / inRate_));
}

bool LoopResampler::convertLoop(const float* in, std::int64_t inFrames, SampleVector* out, std::string* cause) const {
  const std::int64_t outFrames = outputFrames(inFrames);
  // Output frame k stands at input time k * inFrames / outFrames, so the frame after the last
  // is the first again. The lead-in is a whole number of the ratio's periods where that is short,
  // so output frames fall exactly on the loop's first frame; otherwise the whole loop is
  // delayed by less than one frame, which leaves it seamless.
  const std::int64_t period = inFrames / std::gcd(inFrames, outFrames);
  const std::int64_t leadIn = period <= kContext ? (kContext + period - 1) / period * period : kContext;
  const auto skip = static_cast<std::int64_t>(
      std::llround(static_cast<double>(leadIn) * static_cast<double>(outFrames) / static_cast<double>(inFrames)));
  const std::int64_t leadOut = kContext;

  const double ratio = static_cast<double>(outFrames) / static_cast<double>(inFrames);
  // The file's own rates when the lengths keep their ratio exactly, else the lengths' ratio.
  const bool exact = static_cast<double>(outFrames) * inRate_ == static_cast<double>(inFrames) * outRate_;
  const double outRate = exact ? outRate_ : inRate_ * ratio;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // Coefficients interpolated at run time: libsoxr's other choice, for a ratio without a short
  // period, builds a large table first, which costs more than the whole conversion.
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  runtime.flags = SOXR_COEF_INTERP_HIGH;
  soxr_error_t error = nullptr;
  std::unique_ptr<soxr, SoxrDeleter> soxr(soxr_create(inRate_, outRate, 1, &error, &io, &quality, &runtime));
  if (!soxr || error) {
    *cause = error ? error : "the sample-rate converter could not be created";
    return false;
  }

  out->resize(static_cast<std::size_t>(outFrames));
  // Room for a whole chunk's output at any ratio up to 2, so each call takes all its input.
  std::vector<float> inChunk(static_cast<std::size_t>(kChunk)), outChunk(static_cast<std::size_t>(2 * kChunk));
  std::int64_t made = 0;  // output frames produced so far, the lead-in's included
  // Copies what the converter made into the loop's frames [0, outFrames).
  auto keep = [&](std::size_t n) {
    const auto produced = static_cast<std::int64_t>(n);
    const std::int64_t from = std::clamp<std::int64_t>(skip - made, 0, produced);
    const std::int64_t to = std::clamp<std::int64_t>(skip + outFrames - made, 0, produced);
    if (to > from) std::copy(outChunk.begin() + from, outChunk.begin() + to, out->begin() + (made + from - skip));
    made += produced;
  };
  auto push = [&](const float* data, std::int64_t frames) -> bool {
    while (frames > 0 || !data) {
      std::size_t used = 0, produced = 0;
      const std::size_t n = data ? static_cast<std::size_t>(std::min(frames, kChunk)) : 0;
      if ((error = soxr_process(soxr.get(), data, n, &used, outChunk.data(), outChunk.size(), &produced))) return false;
      keep(produced);
      if (!data) {
        if (produced == 0 || made >= skip + outFrames) return true;
        continue;
      }
      data += used;
      frames -= static_cast<std::int64_t>(used);
    }
    return true;
  };
  // Frames [from, from + frames) of the loop taken as periodic, through the small buffer.
  auto pushWrapped = [&](std::int64_t from, std::int64_t frames) -> bool {
    while (frames > 0) {
      const std::int64_t n = std::min(frames, kChunk);
      for (std::int64_t i = 0; i < n; ++i) {
        inChunk[static_cast<std::size_t>(i)] = in[((from + i) % inFrames + inFrames) % inFrames];
      }
      if (!push(inChunk.data(), n)) return false;
      from += n;
      frames -= n;
    }
    return true;
  };
  const bool ok = pushWrapped(-leadIn, leadIn) && push(in, inFrames) && pushWrapped(0, leadOut) && push(nullptr, 0);
  if (!ok) {
    *cause = error ? error : "the sample-rate converter failed";
    return false;
  }
  if (made < skip + outFrames) {
    *cause = "the sample-rate converter made too little audio";
    return false;
  }
  return true;
}

}  // namespace audio
