#pragma once
// Keeps the stretcher of a time-pitch node that is gone for the next node to take. A stretcher
// holds megabytes that its first seconds of use touch page by page, each first touch a page fault
// on the audio thread; one taken over has been through them already, and costs no construction.
#include <memory>

#include <rubberband/RubberBandStretcher.h>

namespace audio {

class StretcherPool {
 public:
  using Stretcher = RubberBand::RubberBandStretcher;

  /// A two-channel stretcher at `sampleRate` with `options`, as good as new: the one kept when it
  /// fits, reset, or a new one. Main thread.
  static std::unique_ptr<Stretcher> take(double sampleRate, Stretcher::Options options);
  /// Keeps `stretcher` (made by take with these settings) for the next take; one is kept, a
  /// stretcher given while one is kept is freed. Main thread.
  static void give(std::unique_ptr<Stretcher> stretcher, double sampleRate, Stretcher::Options options);
};

}  // namespace audio
