// Opening audio files: what a good file reports, and bad files as errors that name the file.
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "EngineTestSupport.h"
#include "audio/SampleBuffer.h"

namespace enginetest {
namespace {

using AudioFileTest = EngineTest;

void quietFrame(std::int64_t, float* f) { f[0] = f[1] = 0.25f; }

TEST_F(AudioFileTest, ReportsTheFormatOfAGoodFile) {
  writeWav(fixture("good.wav"), 44100, 2, 22050, quietFrame, true);
  foundation::NSErrorPtr error;
  const auto url = foundation::NSURL::fileURLWithPath(fixture("good.wav"));
  const auto file = audio::AudioFile::forReading(url, &error);
  ASSERT_TRUE(file) << error->description();
  EXPECT_FALSE(error);
  EXPECT_EQ(file->url(), url);
  EXPECT_EQ(file->frameCount(), 22050);
  EXPECT_EQ(file->sampleRate(), 44100.0);
  EXPECT_EQ(file->channelCount(), 2);
}

TEST_F(AudioFileTest, BadFilesAreErrorsThatNameTheFileAndTheCause) {
  writeWav(fixture("whole.wav"), 44100, 2, 44100, quietFrame, true);
  // Truncated: the header promises 44,100 frames, half of the audio is there.
  std::filesystem::copy_file(fixture("whole.wav"), fixture("truncated.wav"));
  std::filesystem::resize_file(fixture("truncated.wav"), 44 + 44100 * 2);
  // Cut inside the header.
  std::filesystem::copy_file(fixture("whole.wav"), fixture("stub.wav"));
  std::filesystem::resize_file(fixture("stub.wav"), 30);
  std::ofstream(fixture("text.wav")) << "This is a text file with a .wav name, not audio.\n";
  std::ofstream(fixture("empty.wav")).close();
  writeWav(fixture("noframes.wav"), 44100, 2, 0, quietFrame, true);
  std::filesystem::create_directory(fixture("folder.wav"));

  struct Case {
    const char* name;
    const char* cause;
  };
  for (const Case c : {Case{"missing.wav", "no such file"}, Case{"truncated.wav", "truncated"},
                       Case{"stub.wav", "not a readable audio file"}, Case{"text.wav", "not a readable audio file"},
                       Case{"empty.wav", "not a readable audio file"}, Case{"noframes.wav", "no audio frames"},
                       Case{"folder.wav", "directory"}}) {
    SCOPED_TRACE(c.name);
    foundation::NSErrorPtr error;
    testing::internal::CaptureStderr();
    const auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(fixture(c.name)), &error);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(file);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(c.name), std::string::npos) << error->localizedDescription();
    EXPECT_NE(error->localizedDescription().find(c.cause), std::string::npos) << error->localizedDescription();
    EXPECT_EQ(said, "AudioFile: " + error->localizedDescription() + "\n") << "the cause is also said on stderr";
  }
}

/// Resident memory of this process in bytes.
std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

/// A 16-bit PCM WAV whose header announces `seconds` of audio; the data is a hole in a sparse
/// file, so a file of gigabytes costs no disk.
void writeSparseWav(const std::filesystem::path& path, int rate, int channels, double seconds) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t dataBytes = frames * channels * 2;
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  out.close();
  std::filesystem::resize_file(path, 44 + static_cast<std::uintmax_t>(dataBytes));
}

TEST_F(AudioFileTest, ASoundTooLongForALoopIsRefusedFromItsHeader) {
  struct Case {
    const char* name;
    int rate, channels;
    double seconds;
    const char* cause;  // null: accepted
  };
  const Case cases[] = {
      {"hours.wav", 44100, 2, 3.3 * 3600, "lasts 3 h 18 min, longer than a loop may last (10 min)"},
      {"eleven.wav", 48000, 1, 660, "lasts 11 min, longer than a loop may last (10 min)"},
      {"many-channels.wav", 48000, 8, 300, "57600000, 10 min of stereo at 48 kHz"},
      {"nine.wav", 48000, 2, 540, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeSparseWav(fixture(c.name), c.rate, c.channels, c.seconds);
    const std::int64_t before = residentBytes();
    foundation::NSErrorPtr error;
    testing::internal::CaptureStderr();
    const auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(fixture(c.name)), &error);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(residentBytes() - before, 50LL << 20) << "the audio is not decoded";
    if (!c.cause) {
      ASSERT_TRUE(file) << said;
      EXPECT_EQ(file->frameCount(), static_cast<std::int64_t>(c.seconds * c.rate));
    } else {
      EXPECT_FALSE(file);
      ASSERT_TRUE(error);
      const std::string text = error->localizedDescription();
      EXPECT_NE(text.find(fixture(c.name).string()), std::string::npos) << text;
      EXPECT_NE(text.find(c.cause), std::string::npos) << text;
      EXPECT_NE(said.find(text), std::string::npos) << said;
    }
    std::filesystem::remove(fixture(c.name));
  }
}

TEST_F(AudioFileTest, NoURLOrANetworkURLIsAnError) {
  for (const auto& url : {std::shared_ptr<foundation::NSURL>(), foundation::NSURL::initWithString("http://127.0.0.1/x.wav")}) {
    foundation::NSErrorPtr error;
    EXPECT_FALSE(audio::AudioFile::forReading(url, &error));
    EXPECT_TRUE(error);
  }
}

TEST_F(AudioFileTest, PlayerFailsWhenTheFileIsGoneOrDamagedSinceItWasOpened) {
  writeWav(fixture("loop.wav"), 44100, 2, 4410, quietFrame, true);
  const auto url = foundation::NSURL::fileURLWithPath(fixture("loop.wav"));
  foundation::NSErrorPtr error;
  const auto file = audio::AudioFile::forReading(url, &error);
  ASSERT_TRUE(file);

  std::filesystem::resize_file(fixture("loop.wav"), 44 + 1000);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(audio::AudioPlayer::create(file, false, false, nullptr, &error));
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("truncated"), std::string::npos);
  EXPECT_EQ(said, "AudioPlayer: " + error->localizedDescription() + "\n") << "the cause is also said on stderr";

  std::filesystem::remove(fixture("loop.wav"));
  error.reset();
  EXPECT_FALSE(audio::AudioPlayer::create(file, false, false, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("no such file"), std::string::npos);
}

TEST_F(AudioFileTest, PlayerConvertsToTheEngineRateAndToStereo) {
  struct Case {
    double rate;
    int channels;
    std::int64_t frames;
    std::int64_t expected;
  };
  for (const Case c : {Case{44100, 1, 44100, 48000}, Case{48000, 2, 4800, 4800}, Case{22050, 2, 2205, 4800},
                       Case{96000, 4, 9600, 4800}, Case{44101, 2, 44101, 48000}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
    const auto path = fixture("conv.wav");
    writeWav(path, c.rate, c.channels, c.frames, [&](std::int64_t, float* f) {
      for (int ch = 0; ch < c.channels; ++ch) f[ch] = ch == 1 ? -0.25f : 0.25f;
    });
    auto player = makePlayer(path, true);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->frameCount(), c.expected);
    EXPECT_EQ(player->sampleRate(), kRate);
    playThrough(player, 1.0);
    const Stereo out = pull(2 * c.expected);
    // A constant signal stays constant through the conversion, across the seam too.
    for (std::size_t k = 0; k < out.size(); ++k) {
      ASSERT_NEAR(out.left[k], 0.25f, 1e-3) << k;
      ASSERT_NEAR(out.right[k], c.channels == 1 ? 0.25f : -0.25f, 1e-3) << k;
    }
    std::filesystem::remove(path);
  }
}

// A tone converted from 44.1 kHz must come out as the same tone at 48 kHz, with its phase
// continuous across the loop's seam, in the high treble as in the middle.
TEST_F(AudioFileTest, ConversionKeepsAToneCleanAcrossTheSeam) {
  // Error allowed relative to the tone: 60 dB below it, 40 dB near the top of the passband.
  struct Case {
    double hz, tolerance;
  };
  for (const auto [hz, tolerance] : {Case{441.0, 0.001}, Case{4410.0, 0.001}, Case{17640.0, 0.01}}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const auto path = fixture("tone.wav");
    writeWav(path, 44100, 1, 44100, [hz = hz](std::int64_t i, float* f) {
      f[0] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 44100));
    });
    auto player = makePlayer(path, true);
    ASSERT_TRUE(player);
    ASSERT_EQ(player->frameCount(), 48000);
    playThrough(player, 1.0);
    const Stereo out = pull(96000);  // two passes, one seam
    double worst = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const double ideal = 0.5 * std::sin(2 * M_PI * hz * static_cast<double>(k) / kRate);
      worst = std::max(worst, std::fabs(out.left[k] - ideal));
    }
    EXPECT_LT(worst, 0.5 * tolerance);
    std::filesystem::remove(path);
  }
}

// Amplitude of the sinusoid making `cycles` whole cycles over x, and x with that sinusoid taken
// out: whatever is left (images, spurs, noise, a step at the seam) is the converter's error.
double fitTone(const audio::SampleVector& x, double cycles, std::vector<double>* residual) {
  const auto n = static_cast<double>(x.size());
  double c = 0, s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double phase = 2 * M_PI * cycles * static_cast<double>(k) / n;
    c += x[k] * std::cos(phase);
    s += x[k] * std::sin(phase);
  }
  c *= 2 / n;
  s *= 2 / n;
  residual->resize(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    const double phase = 2 * M_PI * cycles * static_cast<double>(k) / n;
    (*residual)[k] = x[k] - c * std::cos(phase) - s * std::sin(phase);
  }
  return std::hypot(c, s);
}

double decibels(double ratio) { return 20 * std::log10(ratio); }

// Each tone of the table, one second at 44.1 kHz, converted to 48 kHz: its level stays within
// 0.1 dB up to 20 kHz, and everything else the conversion leaves (images of the tone, spurs)
// stays 100 dB below it.
TEST_F(AudioFileTest, ConversionKeepsEachToneLevelAndAddsNoImage) {
  for (const double hz : {50.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 19000.0, 20000.0}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const auto path = fixture("tone.wav");
    writeWav(path, 44100, 2, 44100, [hz](std::int64_t i, float* f) {
      f[0] = f[1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / 44100));
    });
    audio::SampleBuffer buffer;
    foundation::NSErrorPtr error;
    ASSERT_TRUE(audio::loadSampleBuffer(path, kRate, &buffer, &error));
    ASSERT_EQ(buffer.frames(), 48000);
    std::vector<double> residual;
    const double level = fitTone(buffer.left, hz, &residual);
    EXPECT_NEAR(decibels(level / 0.5), 0.0, 0.1);
    EXPECT_LT(decibels(rms(std::vector<float>(residual.begin(), residual.end()), 0, residual.size()) / level), -100.0);
    std::vector<double> right;
    fitTone(buffer.right, hz, &right);
    EXPECT_EQ(right, residual);  // both channels converted alike
    std::filesystem::remove(path);
  }
}

// Loops whose length has no short common period with the two rates: the conversion stretches
// them to a whole number of output frames, and the converted loop played over its seam is still
// the one tone, with no step where the end meets the start.
TEST_F(AudioFileTest, ConvertedLoopHasNoStepAtItsSeam) {
  struct Case {
    double rate;
    std::int64_t frames;
    double cycles;
  };
  for (const Case c : {Case{44100, 44123, 1234}, Case{44100, 147 * 300, 2000}, Case{22050, 22071, 555},
                       Case{96000, 96011, 4321}, Case{44101, 44101, 441}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
    const auto path = fixture("seam.wav");
    writeWav(path, c.rate, 1, c.frames, [&](std::int64_t i, float* f) {
      f[0] = 0.5f * static_cast<float>(std::sin(2 * M_PI * c.cycles * static_cast<double>(i) / c.frames));
    });
    audio::SampleBuffer buffer;
    foundation::NSErrorPtr error;
    ASSERT_TRUE(audio::loadSampleBuffer(path, kRate, &buffer, &error));
    ASSERT_EQ(buffer.frames(), std::llround(c.frames * kRate / c.rate));
    // Two passes back to back, as the looping player plays them.
    audio::SampleVector twice(buffer.left.begin(), buffer.left.end());
    twice.insert(twice.end(), buffer.left.begin(), buffer.left.end());
    std::vector<double> residual;
    const double level = fitTone(twice, 2 * c.cycles, &residual);
    EXPECT_NEAR(level, 0.5, 0.5 * 0.0116);  // 0.1 dB
    const auto seam = static_cast<std::size_t>(buffer.frames());
    double worst = 0;
    for (std::size_t k = seam - 64; k < seam + 64; ++k) worst = std::max(worst, std::fabs(residual[k]));
    EXPECT_LT(worst, 0.5e-4) << "at the seam";
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace enginetest
