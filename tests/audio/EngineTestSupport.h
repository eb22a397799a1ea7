#pragma once
// Shared set-up for the engine tests: fixture files written with libsndfile into a temporary
// directory, and the engine rendering on a null device pulled offline on the test's thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RefusingSession.h"
#include "TemporaryDirectory.h"
#include "audio/AudioFile.h"
#include "audio/AudioPlayer.h"
#include "audio/NullBackend.h"
#include "audio/TimePitch.h"

namespace enginetest {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 128;

/// Two channels of rendered output.
struct Stereo {
  std::vector<float> left, right;
  std::size_t size() const { return left.size(); }
};

/// Per-frame generator of a fixture file: fills one frame's channels for frame index i.
using FrameFunction = std::function<void(std::int64_t i, float* frame)>;

/// Writes a WAV file (32-bit float unless `pcm16`) of `frames` frames.
void writeWav(const std::filesystem::path& path, double rate, int channels, std::int64_t frames,
              const FrameFunction& frame, bool pcm16 = false);

/// Zero crossings (rising) of `x` from `from` to `to`, interpolated; the mean frequency in Hz.
double frequencyByZeroCrossings(const std::vector<float>& x, std::size_t from, std::size_t to, double rate);

/// Longest run of frames where both channels stay below `threshold` in magnitude.
std::size_t longestQuietRun(const Stereo& s, std::size_t from, float threshold);

/// RMS of one channel over [from, to).
double rms(const std::vector<float>& x, std::size_t from, std::size_t to);

/// A fresh session whose device is an offline null device, and a fresh engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Renders `frames` frames on the calling thread.
  Stereo pull(std::size_t frames);
  /// Pulls until `done` holds or `limitFrames` frames have passed; the frames pulled.
  std::size_t pullUntil(const std::function<bool()>& done, std::size_t limitFrames);
  /// A fixture file in the temporary directory.
  std::filesystem::path fixture(const std::string& name) const { return dir_ / name; }
  /// Opens the file and makes a player for it; fails the test when either fails.
  std::shared_ptr<audio::AudioPlayer> makePlayer(const std::filesystem::path& path, bool looping,
                                                 std::function<void()> completion = nullptr);
  /// Player → time-pitch at `rate` → engine output, engine started, player playing.
  std::shared_ptr<audio::TimePitch> playThrough(const std::shared_ptr<audio::AudioPlayer>& player, double rate);
  /// Runs main-loop work until `done` holds or about a second has passed.
  static bool waitOnMainLoop(const std::function<bool()>& done);

  audio::NullBackend* device_ = nullptr;
  /// The shared audio session, fresh for each test; it refuses only what a test tells it to.
  std::shared_ptr<testsupport::RefusingSession> session_;
  testsupport::TemporaryDirectory dir_{"vantrel-engine-"};
};

}  // namespace enginetest
