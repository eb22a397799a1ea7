// Opening audio files: what a good file reports, and bad files as errors that name the file.
#include <cmath>
#include <fstream>

#include "EngineTestSupport.h"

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
    const auto file = audio::AudioFile::forReading(foundation::NSURL::fileURLWithPath(fixture(c.name)), &error);
    EXPECT_FALSE(file);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(c.name), std::string::npos) << error->localizedDescription();
    EXPECT_NE(error->localizedDescription().find(c.cause), std::string::npos) << error->localizedDescription();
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
  EXPECT_FALSE(audio::AudioPlayer::create(file, false, false, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("truncated"), std::string::npos);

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

}  // namespace
}  // namespace enginetest
