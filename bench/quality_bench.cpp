// Sound quality of the time-pitch stage, offline, beside Rubber Band R3 (standard window) and
// SoundTouch on the same input: pitch error and tone-to-rest ratio of sines, attack rise time,
// pre-echo and repeated attacks of noise bursts and of two bundled loops, at rates 1/32 to 32.
//
//   build/bench/quality_bench [--tones | --attacks] [--rates=1/2,2,8]
//
// Every input is rendered at 48 kHz through the engine's real path (AudioPlayer → TimePitch,
// pulled through the offline null device in 128-frame blocks); the peers get the same samples
// from the same loaded buffer, pulled in 128-frame blocks too.
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioBenchSupport.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/SampleBuffer.h"
#include "audio/TimePitch.h"
#include "foundation/NSURL.h"

#ifdef VANTREL_HAVE_SOUNDTOUCH
#include <soundtouch/SoundTouch.h>
#endif

namespace {

constexpr double kRate = 48000;
constexpr std::uint32_t kBlock = 128;

using Signal = std::vector<float>;

struct Input {
  std::string name;
  std::filesystem::path path;
  audio::SampleBuffer buffer;  // at 48 kHz, what the player plays
  double toneHz = 0;           // a sine's frequency, 0 for other inputs
  std::vector<double> onsets;  // attack times of the input, in seconds of its own time
};

/// Renders `seconds` of output at `rate`; left channel and right channel summed to mono.
using Renderer = std::function<Signal(const Input&, double rate, double seconds)>;

Signal renderStage(const Input& input, double rate, double seconds) {
  auto* device = audiobench::offlineEngine(kBlock);
  auto timePitch = audiobench::playThroughStage(input.path, rate);
  auto& engine = audio::AudioEngine::shared();
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  Signal out(frames + kBlock);
  std::vector<float> left(kBlock), right(kBlock);
  float* block[2] = {left.data(), right.data()};
  for (std::size_t done = 0; done < frames; done += kBlock) {
    device->pull(block, kBlock);
    for (std::uint32_t i = 0; i < kBlock; ++i) out[done + i] = 0.5f * (left[i] + right[i]);
  }
  out.resize(frames);
  engine.resetForTesting();
  return out;
}

// The stretcher's standard pull loop over a looping input: start pad, start delay dropped.
Signal renderRubberBand(const Input& input, double rate, double seconds, RubberBand::RubberBandStretcher::Options options) {
  using RubberBand::RubberBandStretcher;
  RubberBandStretcher stretcher(static_cast<std::size_t>(kRate), 2, RubberBandStretcher::OptionProcessRealTime | options);
  stretcher.setTimeRatio(1.0 / rate);
  stretcher.setMaxProcessSize(4096);
  const auto& buf = input.buffer;
  const std::int64_t total = buf.frames();
  std::vector<float> inL(4096), inR(4096);
  const float* in[2] = {inL.data(), inR.data()};
  std::size_t pad = stretcher.getPreferredStartPad();
  while (pad > 0) {
    const std::size_t n = std::min<std::size_t>(pad, 4096);
    stretcher.process(in, n, false);
    pad -= n;
  }
  auto drop = static_cast<std::int64_t>(stretcher.getStartDelay());
  std::int64_t cursor = 0;
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  Signal out;
  out.reserve(frames + 4096);
  std::vector<float> oL(4096), oR(4096);
  float* o[2] = {oL.data(), oR.data()};
  while (out.size() < frames) {
    int avail = stretcher.available();
    if (avail > 0) {
      const auto n = stretcher.retrieve(o, std::min<std::size_t>(static_cast<std::size_t>(avail), 4096));
      for (std::size_t i = 0; i < n; ++i) {
        if (drop > 0) {
          --drop;
          continue;
        }
        out.push_back(0.5f * (oL[i] + oR[i]));
      }
      continue;
    }
    std::size_t need = std::max<std::size_t>(stretcher.getSamplesRequired(), 256);
    need = std::min<std::size_t>(need, 4096);
    for (std::size_t i = 0; i < need; ++i) {
      inL[i] = buf.left[cursor];
      inR[i] = buf.right[cursor];
      cursor = (cursor + 1) % total;
    }
    stretcher.process(in, need, false);
  }
  out.resize(frames);
  return out;
}

#ifdef VANTREL_HAVE_SOUNDTOUCH
Signal renderSoundTouch(const Input& input, double rate, double seconds) {
  soundtouch::SoundTouch touch;
  touch.setSampleRate(static_cast<unsigned>(kRate));
  touch.setChannels(2);
  touch.setTempo(rate);
  const auto& buf = input.buffer;
  const std::int64_t total = buf.frames();
  std::vector<float> chunk(1024), received(2 * kBlock);
  std::int64_t cursor = 0;
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  Signal out;
  out.reserve(frames + kBlock);
  // SoundTouch's own latency is not dropped by the caller; the analysis aligns on the first
  // attack, as for the other two.
  while (out.size() < frames) {
    while (touch.numSamples() < kBlock) {
      for (int i = 0; i < 512; ++i) {
        chunk[2 * i] = buf.left[cursor];
        chunk[2 * i + 1] = buf.right[cursor];
        cursor = (cursor + 1) % total;
      }
      touch.putSamples(chunk.data(), 512);
    }
    const auto n = touch.receiveSamples(received.data(), kBlock);
    for (unsigned i = 0; i < n; ++i) out.push_back(0.5f * (received[2 * i] + received[2 * i + 1]));
  }
  out.resize(frames);
  return out;
}
#endif

// ---- analysis ----

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> wl(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (std::size_t j = 0; j < len / 2; ++j) {
        const auto u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

struct ToneResult {
  double cents = 0, toneToRest = 0;
};

// Blackman-Harris window over 2^16 frames from `from`; the peak near the expected frequency,
// placed by Gaussian interpolation; the energy within 1% of the tone (at least 6 bins) against
// everything else above 20 Hz.
ToneResult analyseTone(const Signal& x, std::size_t from, double hz) {
  constexpr std::size_t n = 1 << 16;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 2 * M_PI * static_cast<double>(i) / (n - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = w * x[from + i];
  }
  fft(a);
  std::vector<double> power(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) power[k] = std::norm(a[k]);
  const double binHz = kRate / n;
  const auto expected = static_cast<std::size_t>(hz / binHz);
  std::size_t peak = expected;
  for (std::size_t k = expected * 9 / 10; k <= expected * 11 / 10 + 2; ++k) {
    if (power[k] > power[peak]) peak = k;
  }
  const double l = std::log(power[peak - 1] + 1e-300), c = std::log(power[peak] + 1e-300),
               r = std::log(power[peak + 1] + 1e-300);
  const double offset = 0.5 * (l - r) / (l - 2 * c + r);
  ToneResult result;
  result.cents = 1200 * std::log2((static_cast<double>(peak) + offset) * binHz / hz);
  const auto halfWidth = std::max<std::size_t>(6, static_cast<std::size_t>(0.01 * hz / binHz));
  double tone = 0, rest = 0;
  for (auto k = static_cast<std::size_t>(20 / binHz); k < n / 2; ++k) {
    (k + halfWidth >= peak && k <= peak + halfWidth ? tone : rest) += power[k];
  }
  result.toneToRest = 10 * std::log10(tone / std::max(rest, 1e-300));
  return result;
}

// RMS over the 2 ms before each frame.
std::vector<double> envelope(const Signal& x) {
  const auto window = static_cast<std::size_t>(0.002 * kRate);
  std::vector<double> e(x.size());
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += double(x[i]) * x[i];
    if (i >= window) sum -= double(x[i - window]) * x[i - window];
    e[i] = std::sqrt(std::max(sum, 0.0) / static_cast<double>(window));
  }
  return e;
}

struct AttackResult {
  double riseMs = 0;           // median 10-90% rise
  double preEchoDb = 0;        // median highest level in the 40 ms before the attack, against its peak
  double attacksPerOnset = 0;  // rises of 10 dB within 10 ms to within 10 dB of the attack's peak,
                               // per attack of the input
  int measured = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The input's attacks at output times onset / rate, aligned where the output and the input
// first reach a quarter of their loudest; each one placed on the steepest 2 ms rise within
// 30 ms. For each attack far enough from its neighbours: the envelope's peak within 30 ms after
// it, the floor (least value within the 30 ms before), the rise from 10% to 90% of the way from
// floor to peak, the pre-echo (highest envelope from 40 ms to 2 ms before the 10% point, against
// the peak; measured only where the input is silent before the attack), and the number of
// 10 dB rises to within 10 dB of its peak until the next attack (a repeated attack). A 2 ms window makes an untouched instant attack read
// about 1.7 ms.
AttackResult analyseAttacks(const Signal& x, const Signal& in, const std::vector<double>& onsets, double rate,
                            bool silentBefore) {
  const auto e = envelope(x);
  const auto ein = envelope(in);
  const auto ms = [](double m) { return static_cast<std::ptrdiff_t>(m * kRate / 1000); };
  const auto size = static_cast<std::ptrdiff_t>(e.size());
  const double period = static_cast<double>(in.size()) / kRate;
  const auto firstAbove = [](const std::vector<double>& v) {
    const double top = *std::max_element(v.begin(), v.end());
    std::size_t i = 0;
    while (i < v.size() && v[i] < 0.25 * top) ++i;
    return static_cast<double>(i);
  };
  const double offset = firstAbove(e) - firstAbove(ein) / rate;
  std::vector<double> rises, echoes, counts;
  const auto n = onsets.size();
  for (int pass = 0;; ++pass) {
    bool any = false;
    for (std::size_t j = 0; j < n; ++j) {
      const double before = (j > 0 ? onsets[j] - onsets[j - 1] : onsets[0] + period - onsets[n - 1]) / rate;
      const double after = (j + 1 < n ? onsets[j + 1] - onsets[j] : onsets[0] + period - onsets[j]) / rate;
      auto at = static_cast<std::ptrdiff_t>((pass * period + onsets[j]) / rate * kRate + offset);
      if (at + ms(std::min(1000 * after, 100.0)) >= size) break;
      any = true;
      if (at - ms(80) < 0 || before < 0.07 || after < 0.05) continue;
      std::ptrdiff_t steepest = at;
      for (auto i = at - ms(30); i < at + ms(30); ++i) {
        if (e[i] - e[i - ms(2)] > e[steepest] - e[steepest - ms(2)]) steepest = i;
      }
      at = steepest - ms(1);
      std::ptrdiff_t peakAt = at;
      for (auto i = at; i < at + ms(std::min(30.0, 800 * after)); ++i) {
        if (e[i] > e[peakAt]) peakAt = i;
      }
      const double peak = e[peakAt];
      double floor = peak;
      for (auto i = at - ms(std::min(30.0, 500 * before)); i < at; ++i) floor = std::min(floor, e[i]);
      const auto level = [&](double f) { return floor + f * (peak - floor); };
      std::ptrdiff_t t90 = peakAt;
      while (t90 > at - ms(30) && e[t90 - 1] >= level(0.9)) --t90;
      std::ptrdiff_t t10 = t90;
      while (t10 > at - ms(40) && e[t10 - 1] >= level(0.1)) --t10;
      std::ptrdiff_t t50 = t90;
      while (t50 > t10 && e[t50 - 1] >= level(0.5)) --t50;
      rises.push_back(static_cast<double>(t90 - t10) * 1000 / kRate);
      if (silentBefore) {
        double echo = 0;
        for (auto i = t10 - ms(40); i < t10 - ms(2); ++i) echo = std::max(echo, e[i]);
        echoes.push_back(20 * std::log10(std::max(echo, 1e-12) / peak));
      }
      int count = 0;
      bool armed = true;
      const auto end = std::min(at + static_cast<std::ptrdiff_t>(0.9 * after * kRate), size);
      for (auto i = at - ms(5); i < end; ++i) {
        const double now = 20 * std::log10(e[i] + 1e-9), earlier = 20 * std::log10(e[i - ms(10)] + 1e-9);
        if (armed && now - earlier >= 10 && e[i] > 0.3 * peak) {
          ++count;
          armed = false;
        } else if (now - earlier < 3) {
          armed = true;
        }
      }
      counts.push_back(count);
    }
    if (!any) break;
  }
  AttackResult r;
  r.measured = static_cast<int>(rises.size());
  r.riseMs = median(rises);
  r.preEchoDb = median(echoes);
  double sum = 0;
  for (double c : counts) sum += c;
  r.attacksPerOnset = counts.empty() ? NAN : sum / static_cast<double>(counts.size());
  return r;
}

Signal monoOf(const audio::SampleBuffer& buffer) {
  Signal mono(static_cast<std::size_t>(buffer.frames()));
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (buffer.left[i] + buffer.right[i]);
  return mono;
}

// Attack times of a loop: rises of the 2 ms envelope by 15 dB or more within 10 ms, to at least
// a tenth of the loop's loudest, at least 80 ms apart.
std::vector<double> findOnsets(const audio::SampleBuffer& buffer) {
  const auto e = envelope(monoOf(buffer));
  double global = 0;
  for (double v : e) global = std::max(global, v);
  const auto tenMs = static_cast<std::size_t>(0.01 * kRate);
  std::vector<double> onsets;
  double last = -1;
  for (std::size_t i = tenMs; i < e.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (e[i] > 0.1 * global && e[i] > 5.6 * e[i - tenMs] && (last < 0 || t - last > 0.08)) {
      // Back to where the rise starts.
      std::size_t s = i;
      while (s > i - tenMs && e[s - 1] > 1.5 * e[i - tenMs]) --s;
      onsets.push_back(static_cast<double>(s) / kRate);
      last = t;
    }
  }
  return onsets;
}

void writeInput(Input& input, std::int64_t frames, const std::function<float(std::int64_t)>& sample) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::vector<float> data(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) data[2 * i] = data[2 * i + 1] = sample(i);
  SNDFILE* file = sf_open(input.path.c_str(), SFM_WRITE, &info);
  sf_writef_float(file, data.data(), frames);
  sf_close(file);
}

void load(Input& input) {
  foundation::NSErrorPtr error;
  audio::loadSampleBuffer(input.path, kRate, &input.buffer, &error);
}

Input sine(double hz) {
  Input input;
  input.name = "sine " + std::to_string(static_cast<int>(hz)) + " Hz";
  input.toneHz = hz;
  input.path = std::filesystem::temp_directory_path() / ("vantrel-quality-sine" + std::to_string(int(hz)) + ".wav");
  // One second holds a whole number of cycles of each tone, so the loop is seamless.
  writeInput(input, static_cast<std::int64_t>(kRate),
             [hz](std::int64_t i) { return 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / kRate)); });
  load(input);
  return input;
}

// Bursts of white noise with an instant attack and a 40 ms decay, 200 ms long, `spacing`
// seconds apart (spacing grows with the rate, so the attacks stay apart at the output).
Input bursts(double spacing) {
  Input input;
  input.name = "noise bursts";
  input.path = std::filesystem::temp_directory_path() / ("vantrel-quality-bursts" + std::to_string(int(spacing * 1000)) + ".wav");
  const int count = 4;
  const auto each = static_cast<std::int64_t>(spacing * kRate);
  std::uint32_t seed = 12345;
  writeInput(input, count * each, [&](std::int64_t i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = static_cast<double>(i % each) / kRate - 0.5 * spacing;
    if (t < 0 || t > 0.2) return 0.0f;
    return static_cast<float>(((seed >> 8) / double(1u << 23) - 1.0) * 0.5 * std::exp(-t / 0.04));
  });
  for (int k = 0; k < count; ++k) input.onsets.push_back(k * spacing + 0.5 * spacing);
  load(input);
  return input;
}

Input loop(const std::string& name) {
  Input input;
  input.name = "loop " + name;
  input.path = std::filesystem::path(VANTREL_BUNDLE_DIR) / (name + ".wav");
  load(input);
  input.onsets = findOnsets(input.buffer);
  return input;
}

// A stepped tone: 80 steps of 50 ms, 500 Hz and 50 Hz more at each step, so the step heard tells
// the position in the input.
Input steppedTone() {
  Input input;
  input.name = "stepped tone";
  input.path = std::filesystem::temp_directory_path() / "vantrel-quality-steps.wav";
  const auto step = static_cast<std::int64_t>(0.05 * kRate);
  double phase = 0;
  writeInput(input, 80 * step, [&](std::int64_t i) {
    phase += 2 * M_PI * (500.0 + 50.0 * static_cast<double>(i / step)) / kRate;
    return 0.5f * static_cast<float>(std::sin(phase));
  });
  load(input);
  return input;
}

// How long after a change of rate the output follows it: the stage plays the stepped tone at
// `from` for 1 s, then at `to`. Each step boundary heard after the change at output time t, for
// an input boundary at s, gives the lag d that solves t = T + d + (s - P - from d) / to, with T
// and P the output time and input position of the change. The median of the first five.
double rateLagMs(const Input& steps, double from, double to) {
  auto* device = audiobench::offlineEngine(kBlock);
  auto timePitch = audiobench::playThroughStage(steps.path, from);
  auto& engine = audio::AudioEngine::shared();
  Signal out;
  std::vector<float> left(kBlock), right(kBlock);
  float* block[2] = {left.data(), right.data()};
  const auto change = static_cast<std::size_t>(kRate) / kBlock * kBlock;
  while (out.size() < change + static_cast<std::size_t>(kRate)) {
    if (out.size() == change) timePitch->setRate(to);
    device->pull(block, kBlock);
    out.insert(out.end(), left.begin(), left.end());
  }
  engine.resetForTesting();
  // Frequency by zero crossings over 5 ms windows, as a step index.
  const auto window = static_cast<std::size_t>(0.005 * kRate);
  struct Boundary {
    double at;  // output frame
    int step;   // the step heard after it
  };
  std::vector<Boundary> heard;
  int last = -1;
  for (std::size_t w = 0; w + 2 * window < out.size(); w += window / 2) {
    // Interpolated rising zero crossings over 10 ms: the mean period.
    double first = -1, latest = -1;
    int crossings = 0;
    for (std::size_t i = w + 1; i < w + 2 * window; ++i) {
      if (out[i - 1] < 0 && out[i] >= 0) {
        const double t = static_cast<double>(i - 1) + out[i - 1] / (out[i - 1] - out[i]);
        if (first < 0) first = t;
        latest = t;
        ++crossings;
      }
    }
    if (crossings < 3) continue;
    const double hz = (crossings - 1) * kRate / (latest - first);
    const double index = (hz - 500.0) / 50.0;
    const int step = static_cast<int>(std::lround(index));
    if (std::fabs(index - step) > 0.2) continue;  // a window across a step
    if (last >= 0 && step == last + 1) heard.push_back({static_cast<double>(w + window), step});
    last = step;
  }
  const double frame = static_cast<double>(change);
  const double position = frame * from;  // the input position of the change
  const double stepFrames = 0.05 * kRate;
  const auto loopFrames = static_cast<double>(steps.buffer.frames());
  std::vector<double> lags;
  for (const Boundary& b : heard) {
    if (b.at <= frame + 0.01 * kRate) continue;
    // The boundary's input position, in the pass nearest to where the output would be without lag.
    const double predicted = position + (b.at - frame) * to;
    double s = b.step * stepFrames;
    s += std::round((predicted - s) / loopFrames) * loopFrames;
    lags.push_back(((b.at - frame) * to - (s - position)) / (to - from) * 1000 / kRate);
    if (lags.size() == 5) break;
  }
  return median(lags);
}

std::string rateName(double rate) {
  char text[32];
  if (rate < 1 && std::fabs(1 / rate - std::round(1 / rate)) < 1e-9) {
    std::snprintf(text, sizeof text, "1/%ld", std::lround(1 / rate));
  } else {
    std::snprintf(text, sizeof text, "%g", rate);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> rates = {1.0 / 32, 1.0 / 8, 0.5, 1, 2, 4, 8, 16, 32};
  bool tones = true, attacks = true;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--tones") attacks = false;
    if (arg == "--attacks") tones = false;
    if (arg.rfind("--rates=", 0) == 0) {
      // Rates as a comma-separated list of numbers or fractions 1/n.
      rates.clear();
      std::size_t at = 8;
      while (at < arg.size()) {
        const std::size_t comma = std::min(arg.find(',', at), arg.size());
        const std::string item = arg.substr(at, comma - at);
        rates.push_back(item.rfind("1/", 0) == 0 ? 1.0 / std::stod(item.substr(2)) : std::stod(item));
        at = comma + 1;
      }
    }
  }
  struct Engine {
    const char* name;
    Renderer render;
  };
  using RubberBand::RubberBandStretcher;
  std::vector<Engine> engines = {
      {"Vantrel", renderStage},
      {"R3 standard", [](const Input& in, double rate, double seconds) {
         return renderRubberBand(in, rate, seconds, RubberBandStretcher::OptionEngineFiner);
       }}};
  if (std::getenv("VANTREL_QUALITY_R2")) {
    engines.push_back({"R2 crisp", [](const Input& in, double rate, double seconds) {
                         return renderRubberBand(in, rate, seconds,
                                                 RubberBandStretcher::OptionEngineFaster |
                                                     RubberBandStretcher::OptionTransientsCrisp |
                                                     RubberBandStretcher::OptionDetectorPercussive);
                       }});
    engines.push_back({"R2 crisp short", [](const Input& in, double rate, double seconds) {
                         return renderRubberBand(in, rate, seconds,
                                                 RubberBandStretcher::OptionEngineFaster |
                                                     RubberBandStretcher::OptionTransientsCrisp |
                                                     RubberBandStretcher::OptionWindowShort |
                                                     RubberBandStretcher::OptionDetectorPercussive);
                       }});
  }
#ifdef VANTREL_HAVE_SOUNDTOUCH
  engines.push_back({"SoundTouch", renderSoundTouch});
#endif
  std::vector<Input> sines = {sine(110), sine(1000), sine(5000)};
  std::vector<Input> loops = {loop("s0"), loop("s32")};

  if (tones) {
  std::printf("# tones: pitch error (cents) / tone-to-rest (dB)\n| input | rate |");
  for (const auto& e : engines) std::printf(" %s |", e.name);
  std::printf("\n");
  for (const auto& input : sines) {
    for (double rate : rates) {
      std::printf("| %s | %s |", input.name.c_str(), rateName(rate).c_str());
      for (const auto& e : engines) {
        const Signal out = e.render(input, rate, 0.6 + 65536 / kRate);
        const auto r = analyseTone(out, static_cast<std::size_t>(0.5 * kRate), input.toneHz);
        std::printf(" %+.2f / %.0f |", r.cents, r.toneToRest);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }

  }
  if (attacks) {
  std::printf("\n# attacks: median 10-90%% rise (ms) / pre-echo (dB) / attacks heard per attack; loops: rise (n measured)\n");
  std::printf("| input | rate |");
  for (const auto& e : engines) std::printf(" %s |", e.name);
  std::printf("\n");
  for (double rate : rates) {
    std::vector<Input> inputs;
    inputs.push_back(bursts(std::max(0.4, 0.15 * rate)));
    for (const auto& l : loops) inputs.push_back(l);
    for (auto& input : inputs) {
      const Signal in = monoOf(input.buffer);
      const double period = static_cast<double>(input.buffer.frames()) / kRate;
      // Two passes, within a minute of output.
      const double seconds = std::min(60.0, std::max(2.0, 2 * period / rate + 0.5));
      const bool silentBefore = input.name == "noise bursts";
      std::printf("| %s | %s |", input.name.c_str(), rateName(rate).c_str());
      for (const auto& e : engines) {
        const Signal out = e.render(input, rate, seconds);
        const auto r = analyseAttacks(out, in, input.onsets, rate, silentBefore);
        if (silentBefore) {
          std::printf(" %.1f / %.0f / %.2f |", r.riseMs, r.preEchoDb, r.attacksPerOnset);
        } else {
          // Between two attacks far enough apart to be measured, a loop has other hits, so
          // rises are not counted on loops.
          std::printf(" %.1f (%d) |", r.riseMs, r.measured);
        }
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  }
  // How soon a new rate is heard.
  {
    const Input steps = steppedTone();
    std::printf("\n# a new rate heard after (ms, median of five step boundaries)\n");
    struct Change {
      double from, to;
    };
    for (const Change c : {Change{1, 2}, Change{2, 4}, Change{4, 0.5}, Change{0.5, 1.5}, Change{2, 1}}) {
      std::printf("| %s -> %s | %.1f |\n", rateName(c.from).c_str(), rateName(c.to).c_str(), rateLagMs(steps, c.from, c.to));
    }
  }
  // The inputs themselves, two passes without any stage, for reference.
  std::printf("\n# inputs untouched: rise (ms) / pre-echo (dB) / attacks per attack (n measured)\n");
  for (auto& input : {bursts(0.4), loops[0], loops[1]}) {
    const Signal in = monoOf(input.buffer);
    Signal twice = in;
    twice.insert(twice.end(), in.begin(), in.end());
    const auto r = analyseAttacks(twice, in, input.onsets, 1.0, input.name == "noise bursts");
    std::printf("| %s | %.1f / %.0f / %.2f (%d) |\n", input.name.c_str(), r.riseMs, r.preEchoDb, r.attacksPerOnset,
                r.measured);
  }
  return 0;
}
