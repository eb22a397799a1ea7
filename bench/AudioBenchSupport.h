#pragma once
// Shared by the audio benchmarks: the loop to play, and an engine on an offline null device.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/AudioSettings.h"
#include "audio/NullBackend.h"
#include "audio/TimePitch.h"
#include "foundation/NSURL.h"

namespace audiobench {

/// The 95th percentile of the repetitions' times (Google Benchmark's statistics hook).
inline double percentile95(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  return sorted[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(sorted.size()))) - 1];
}

/// The longest loop of the built bundle; when the bundle has none, a stand-in of the same
/// shape (4 bars at 70 BPM, stereo, 44.1 kHz, 16 bit) written to a temporary file.
inline std::filesystem::path longestLoop() {
  std::filesystem::path best;
  std::uintmax_t bestSize = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(VANTREL_BUNDLE_DIR, ec)) {
    const auto name = entry.path().filename().string();
    if (name.size() > 5 && name[0] == 's' && entry.path().extension() == ".wav" && entry.file_size() > bestSize) {
      best = entry.path();
      bestSize = entry.file_size();
    }
  }
  if (!best.empty()) return best;

  // Always the same content, so one file serves every run.
  best = std::filesystem::temp_directory_path() / "vantrel-bench-standin-loop.wav";
  if (std::filesystem::exists(best)) return best;
  const auto frames = static_cast<sf_count_t>(4 * 4 * 60.0 / 70.0 * 44100);
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<float> data(static_cast<std::size_t>(frames) * 2);
  std::uint32_t noise = 1;
  const auto beat = static_cast<sf_count_t>(60.0 / 70.0 * 44100);
  for (sf_count_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i % beat) / 44100;
    const double kick = std::sin(2 * M_PI * 55 * t) * std::exp(-t * 12);
    const double hat = ((noise >> 9) / double(1u << 23) - 1.0) * std::exp(-t * 40) * 0.3;
    data[2 * i] = static_cast<float>(0.6 * kick + hat);
    data[2 * i + 1] = static_cast<float>(0.6 * kick - hat);
  }
  SNDFILE* file = sf_open(best.c_str(), SFM_WRITE, &info);
  sf_writef_float(file, data.data(), frames);
  sf_close(file);
  return best;
}

/// A fresh session whose device is an offline null device at 48 kHz; the device.
inline audio::NullBackend* offlineEngine(std::uint32_t blockFrames) {
  audio::AudioEngine::shared().resetForTesting();
  audio::AVAudioSession::resetForTesting();
  auto device = std::make_unique<audio::NullBackend>(48000, blockFrames, audio::NullBackend::Mode::Offline);
  auto* raw = device.get();
  audio::AVAudioSession::sharedInstance()->useBackendForTesting(std::move(device));
  foundation::NSErrorPtr error;
  audio::AudioSettings::updateSessionFromSettings(&error);
  return raw;
}

/// The file at `path` played by a looping player through a time-pitch node at `rate`, as the
/// engine's output, started; the node (which holds the player).
inline std::shared_ptr<audio::TimePitch> playThroughStage(const std::filesystem::path& path, double rate) {
  foundation::NSErrorPtr error;
  auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(path), &error);
  auto player = audio::AudioPlayer::create(file, true, false, nullptr, &error);
  auto timePitch = audio::TimePitch::create(player);
  timePitch->setRate(rate);
  auto& engine = audio::AudioEngine::shared();
  engine.setOutput(timePitch);
  engine.start(&error);
  player->play();
  return timePitch;
}

}  // namespace audiobench
