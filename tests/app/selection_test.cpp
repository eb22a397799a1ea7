// Loop selection and the controls on the real engine (null output): what plays, what is stored,
// what the grid shows, and what each failure leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ScreenFixture.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UISlider.h"

namespace apptest {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The screen runs on the shared engine, which is reset for each test, and is shown at width 390
// before each test.
class Selection : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // If the base set-up failed or skipped, the engine is not touched and showAtWidth is not
    // called.
    if (HasFatalFailure() || IsSkipped()) return;
    audio::AudioEngine::shared().resetForTesting();
    showAtWidth(390);
  }
  void TearDown() override {
    // Both refusals are lifted before the base tear-down, so a test that leaves the session
    // refusing does not carry that into tear-down.
    refuse(Operation::Deactivate, false);
    refuse(Operation::Activate, false);
    ScreenFixture::TearDown();
  }
  using Operation = testsupport::RefusingSession::Operation;
  /// Makes the audio session refuse the operation (or stop refusing it) after `succeedFirst` successes.
  void refuse(Operation operation, bool refusing, unsigned succeedFirst = 0) {
    // succeedFirst is the number of successes allowed before refusing starts. Passing false for
    // refusing lifts the refusal.
    session_->refuse(operation, refusing, succeedFirst);
  }
  /// Taps the cell and returns what the tap printed.
  std::string tap(long row) {
    CaptureStdout();
    screen_->collectionViewDidSelectItemAtIndexPath(*screen_->collectionView(),
                                                    ui::NSIndexPath::indexPathForItemInSection(row, 0));
    // An empty string means the tap printed nothing, which these tests treat as success.
    return GetCapturedStdout();
  }
  std::optional<std::string> stored() {
    const auto value = foundation::NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive");
    // A missing key and a value that is not a string both read as no stored name.
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
  }
};

TEST_F(Selection, ATapPlaysTheLoopStoresItsNameAndLightsItsCell) {
  // Away from 1, the nodes' own defaults, so that only the tap can have set them.
  screen_->tempoSlider()->setValue(1.5f);
  screen_->volumeSlider()->setValue(0.25f);
  EXPECT_EQ(tap(7), "");
  ASSERT_TRUE(screen_->player());
  EXPECT_TRUE(screen_->player()->isPlaying());
  EXPECT_TRUE(screen_->player()->looping());
  EXPECT_EQ(screen_->timePitch()->rate(), 1.5);
  EXPECT_EQ(screen_->player()->volume(), 0.25);
  ASSERT_TRUE(audio::AudioEngine::shared().outputMixer());
  // The mixer's only input is the time-pitch node made for this tap.
  EXPECT_EQ(audio::AudioEngine::shared().outputMixer()->inputs(),
            std::vector<std::shared_ptr<audio::AudioNode>>{screen_->timePitch()})
      << "the engine plays the new time-pitch node";
  EXPECT_EQ(stored(), "s7");
  EXPECT_EQ(pictureOf(7), "i7i");

  // Another cell: the first loop stops before the second starts; only one sounds.
  const auto first = screen_->player();
  EXPECT_EQ(tap(12), "");
  // The first player is stopped and is not the one now playing.
  EXPECT_FALSE(first->isPlaying());
  EXPECT_TRUE(screen_->player()->isPlaying());
  EXPECT_EQ(audio::AudioEngine::shared().outputMixer()->inputs(),
            std::vector<std::shared_ptr<audio::AudioNode>>{screen_->timePitch()});
  EXPECT_EQ(screen_->timePitch()->rate(), 1.5);
  EXPECT_EQ(stored(), "s12");
  // The light follows the stored name, from cell 7 to cell 12.
  EXPECT_EQ(pictureOf(7), "i7");
  EXPECT_EQ(pictureOf(12), "i12i");
}

// Tapping the cell that is playing keeps the same player running and prints nothing.
TEST_F(Selection, ATapOnTheLoopThatPlaysChangesNothing) {
  tap(3);
  const auto player = screen_->player();
  EXPECT_EQ(tap(3), "");
  EXPECT_EQ(screen_->player(), player);
  EXPECT_TRUE(player->isPlaying());
}

// A stored name with nothing playing does not stop a tap on that cell from starting the loop and
// storing the name again.
TEST_F(Selection, AStoredNameWhoseLoopDoesNotPlayDoesNotBlockItsCell) {
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s5"), "fileNameActive");
  EXPECT_EQ(tap(5), "");
  ASSERT_TRUE(screen_->player());
  EXPECT_TRUE(screen_->player()->isPlaying());
  EXPECT_EQ(stored(), "s5");
}

// The number 4 is not taken as a name; the tap replaces it with the string "s4".
TEST_F(Selection, AStoredValueThatIsNotAStringCountsAsNone) {
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value(4), "fileNameActive");
  tap(4);
  EXPECT_EQ(stored(), "s4");
}

TEST_F(Selection, FailuresPrintOneLineStopTheOldLoopAndClearTheName) {
  // The two file faults fail before new nodes are made, so the old player stays held. The two
  // engine faults come after the nodes are replaced.
  enum class Fault { UnreadableFile, MissingFile, EngineStop, EngineStart };
  struct Case {
    const char* name;
    Fault fault;
    bool nodesReplaced;
    const char* sessionLine;  // what the session itself prints first, if anything
  };
  const Case cases[] = {
      {"the file is not audio", Fault::UnreadableFile, false, ""},
      {"the file is missing from the bundle", Fault::MissingFile, false, ""},
      {"the engine cannot stop: the session refuses to be deactivated", Fault::EngineStop, true, ""},
      // The output is set (one activation), then the start's activation is refused.
      {"the engine cannot start: the session refuses to be activated", Fault::EngineStart, true,
       "AudioSettings: activating the audio session failed: "},
  };
  // Each case first lifts both refusals and starts loop 1, so there is a playing loop for the
  // failure to stop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    refuse(Operation::Deactivate, false);
    refuse(Operation::Activate, false);
    tap(1);
    const auto before = screen_->player();
    ASSERT_TRUE(before->isPlaying());
    switch (c.fault) {
      // Writing text over the wav leaves a file that cannot be read as audio.
      case Fault::UnreadableFile: std::ofstream(bundle_ / "s9.wav") << "just some text"; break;
      case Fault::MissingFile: std::filesystem::remove(bundle_ / "s9.wav"); break;
      case Fault::EngineStop: refuse(Operation::Deactivate, true); break;
      // One activation is allowed, for setting the output, and the start's activation is refused.
      case Fault::EngineStart: refuse(Operation::Activate, true, 1); break;
    }
    const std::string printed = tap(9);
    // rfind at position 0 checks that the output begins with the session line; an empty line
    // always matches.
    EXPECT_EQ(printed.rfind(c.sessionLine, 0), 0u) << printed;
    EXPECT_TRUE(printed.ends_with("Error playing File\n")) << printed;
    // The output has one line for the error, plus one more when the session printed its own line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), *c.sessionLine ? 2 : 1) << printed;
    EXPECT_FALSE(before->isPlaying()) << "the loop that played was stopped first";
    EXPECT_EQ(screen_->player() != before, c.nodesReplaced);
    EXPECT_FALSE(screen_->player()->isPlaying());
    EXPECT_EQ(stored(), std::nullopt) << "no cell may claim a loop that does not play";
    EXPECT_EQ(pictureOf(1), "i1");
    EXPECT_EQ(pictureOf(9), "i9");
    // Sliders act on whatever nodes the screen now holds, without a crash.
    screen_->tempoSlider()->setValue(1.5f);
    screen_->tempSliderMoved(screen_->tempoSlider());
    EXPECT_EQ(screen_->timePitch()->rate(), 1.5);
    // The wav is copied back from the source bundle and the tempo is set back to 1, so the next
    // case starts clean.
    std::filesystem::copy(std::filesystem::path(VANTREL_TEST_BUNDLE_DIR) / "s9.wav", bundle_ / "s9.wav",
                          std::filesystem::copy_options::overwrite_existing);
    screen_->tempoSlider()->setValue(1.0f);
  }
  // Once the fault is gone, a tap on the failing cell starts it.
  refuse(Operation::Activate, false);
  EXPECT_EQ(tap(9), "");
  EXPECT_TRUE(screen_->player()->isPlaying());
  EXPECT_EQ(stored(), "s9");
}

// The tempo and volume actions do nothing while no player exists.
TEST_F(Selection, SlidersReachTheNodesHeldWithinTheirBounds) {
  // Before any loop, the sliders set nothing.
  screen_->tempSliderMoved(screen_->tempoSlider());
  screen_->volumeSliderMoved(screen_->volumeSlider());
  EXPECT_FALSE(screen_->player());

  tap(0);
  auto slider = std::make_shared<ui::UISlider>();
  slider->setMinimumValue(-10);
  slider->setMaximumValue(100);
  struct RateCase {
    float value;
    double rate;
  };
  // The rate is the slider value limited to 0.03125 through 32. So 0 rises to 0.03125, 40 falls to
  // 32 and 1 passes unchanged. The slider's own range of -10 to 100 does not do this limiting, so
  // it is the screen's.
  for (const auto& c : {RateCase{0, 0.03125}, RateCase{0.03125f, 0.03125}, RateCase{1, 1}, RateCase{40, 32}}) {
    SCOPED_TRACE(c.value);
    slider->setValue(c.value);
    // The volume slider is set to 0.25 before each tempo move, so the check shows that the tempo
    // action applies the volume again.
    screen_->volumeSlider()->setValue(0.25f);
    screen_->tempSliderMoved(slider);
    EXPECT_EQ(screen_->timePitch()->rate(), c.rate);
    EXPECT_EQ(screen_->player()->volume(), 0.25) << "the tempo action applies the volume slider again";
  }
  struct VolumeCase {
    float value;
    double volume;
  };
  // Volume is limited only from below: -1 becomes 0, while 1.5 passes through unchanged.
  for (const auto& c : {VolumeCase{-1, 0}, VolumeCase{0, 0}, VolumeCase{0.5f, 0.5}, VolumeCase{1.5f, 1.5}}) {
    SCOPED_TRACE(c.value);
    slider->setValue(c.value);
    screen_->volumeSliderMoved(slider);
    EXPECT_EQ(screen_->player()->volume(), c.volume);
  }
}

// Stop clears the name and the light and stops the player, but keeps the nodes and the engine. A
// second press changes nothing more, and the next tap on the same cell builds new nodes.
TEST_F(Selection, StopClearsTheNameReloadsAndStopsAndTheSameCellStartsAgain) {
  tap(6);
  ASSERT_EQ(pictureOf(6), "i6i");
  const auto player = screen_->player();
  const auto timePitch = screen_->timePitch();
  for (int press = 0; press < 2; ++press) {
    screen_->stopButtonPressed(nullptr);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(pictureOf(6), "i6");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(screen_->player(), player) << "the nodes stay in place";
    EXPECT_EQ(screen_->timePitch(), timePitch);
    EXPECT_TRUE(audio::AudioEngine::shared().isRunning()) << "the engine goes on running";
  }
  EXPECT_EQ(tap(6), "");
  EXPECT_NE(screen_->player(), player);
  EXPECT_TRUE(screen_->player()->isPlaying());
  EXPECT_EQ(stored(), "s6");
}

// With no player, stop clears the stored name and the cell's light and creates no player.
TEST_F(Selection, StopBeforeAnyLoopOnlyClearsTheName) {
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s2"), "fileNameActive");
  screen_->stopButtonPressed(nullptr);
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(pictureOf(2), "i2");
  EXPECT_FALSE(screen_->player());
}

}  // namespace
}  // namespace apptest
