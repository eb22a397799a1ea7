// The real application under Xvfb: launch, real pointer clicks, and its JACK output recorded by a
// second client, as a user with a recorder would see it.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <thread>

#include "AppProcess.h"
#include "JackRecorder.h"
#include "LayoutProbe.h"
#include "Signals.h"
#include "TemporaryDirectory.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A real pointer click at window coordinates, returning as soon as the X server has it.
void clickNow(const std::string& window, double x, double y) {
  capture("xdotool mousemove --window " + window + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) +
          " click 1");
}

/// A real pointer click, then a pause for the application to act on it.
void click(const std::string& window, double x, double y) {
  clickNow(window, x, y);
  std::this_thread::sleep_for(150ms);
}

TEST(LaunchWithoutJack, PrintsNilRunsAndTerminatesCleanly) {
  AppProcess app({{"JACK_DEFAULT_SERVER", "vantrel-no-such-server-" + std::to_string(getpid())},
                  {"VANTREL_AUDIO", "null"}});
  const auto line = app.waitForLine("Starting audiobus stuff:", 30s);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "Starting audiobus stuff:nil");
  EXPECT_EQ(app.lines().front(), "Starting audiobus stuff:nil");
  ASSERT_TRUE(app.windowId(20s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(app.waitForExit(0ms), -1) << "the application keeps running";
  EXPECT_EQ(app.signalAndWait(SIGTERM, 20s), 0);
  EXPECT_TRUE(std::filesystem::exists(app.storeFile()));
  EXPECT_EQ(fileText(app.settingsFile()).find("fileNameActive"), std::string::npos);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
    if (!server) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
    setenv("JACK_DEFAULT_SERVER", server, 1);
    app_ = std::make_unique<AppProcess>(std::map<std::string, std::string>{
        {"JACK_DEFAULT_SERVER", server}, {"VANTREL_LAYOUT_FILE", layout_.string()}});
  }
  void TearDown() override {
    if (app_) app_.reset();
  }

  /// Where a widget of the main screen sits once its first layout is complete.
  Rect rect(const std::string& name) {
    if (!mainScreen_) mainScreen_ = waitForLayout(layout_, 1, 20s);
    EXPECT_TRUE(mainScreen_) << "the main screen's layout never completed";
    const auto found = mainScreen_ ? mainScreen_->find(name) : std::nullopt;
    EXPECT_TRUE(found) << name << " is not in the main screen's layout";
    return found.value_or(Rect{});
  }

  testsupport::TemporaryDirectory directory_{"vantrel-e2e-"};
  const std::filesystem::path layout_ = directory_ / "layout";
  std::optional<Layout> mainScreen_;
  std::unique_ptr<AppProcess> app_;
};

TEST_F(EndToEnd, PublishesPlaysAndFollowsTheControls) {
  const auto line = app_->waitForLine("Starting audiobus stuff:", 30s);
  ASSERT_TRUE(line);
  EXPECT_TRUE(std::regex_match(*line, std::regex(R"(Starting audiobus stuff:Optional\("<InterAppAudioController: 0x[0-9a-f]+>"\))")))
      << *line;
  // The port and its description are published after the launch line: wait for them.
  std::string ports, metadata;
  const auto published = [&] {
    ports = capture("jack_lsp");
    metadata = capture("jack_property --port -l Vantrel:out_1 2>&1");
    return ports.find("Vantrel:out_1") != std::string::npos && metadata.find("aurg") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!published() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
  ASSERT_NE(ports.find("Vantrel:out_1"), std::string::npos) << ports;
  EXPECT_NE(metadata.find("Vantrel"), std::string::npos) << metadata;
  EXPECT_NE(metadata.find("aurg"), std::string::npos) << metadata;

  testsupport::JackRecorder recorder("vantrel-test-recorder", 2, 120);
  ASSERT_TRUE(recorder.ok());
  ASSERT_TRUE(recorder.connectAll({"Vantrel:out_1", "Vantrel:out_2"}));
  const auto window = app_->windowId(20s);
  ASSERT_TRUE(window);
  const double rate = recorder.sampleRate();
  const auto seconds = [&](double s) { return size_t(s * rate); };
  const std::string bundle = std::string(VANTREL_BINARY_DIR) + "/Vantrel.app/";

  // 33 cells in the grid, three to a row; a screenshot of the main screen for people to look at.
  EXPECT_EQ(rect("items").x, 33);
  const Rect first = rect("cell:0"), third = rect("cell:2"), fourth = rect("cell:3");
  EXPECT_EQ(rect("cell:1").y, first.y);
  EXPECT_EQ(third.y, first.y) << "the third cell shares the first row";
  EXPECT_GT(third.x, rect("cell:1").x);
  EXPECT_GT(fourth.y, first.y) << "the fourth cell opens the second row";
  EXPECT_EQ(fourth.x, first.x);
  capture("import -window root " + std::string(VANTREL_BINARY_DIR) + "/e2e-main-screen.png 2>/dev/null");

  // Which loop a recording follows: its envelope is compared with the opening of each of the 33
  // loops at every alignment, and the best match must be the loop clicked. Comparing with the
  // other loops, not with a fixed threshold, keeps a dropout in a loaded machine's recording
  // from failing the test while a wrong or mixed loop still does.
  const size_t window10ms = seconds(0.01);
  std::vector<std::vector<float>> loops;
  for (int i = 0; i < 33; ++i) loops.push_back(readLeft(bundle + "s" + std::to_string(i) + ".wav", rate));
  const auto identify = [&](const std::vector<float>& recorded, double headSeconds, std::string& scores) {
    const auto recordedEnvelope = envelope(recorded, window10ms);
    int best = -1;
    double bestScore = -2;
    scores.clear();
    for (int i = 0; i < 33; ++i) {
      const auto& loop = loops[i];
      const double score = bestCorrelation(
          recordedEnvelope, envelope({loop.begin(), loop.begin() + std::min(loop.size(), seconds(headSeconds))}, window10ms));
      scores += " s" + std::to_string(i) + "=" + std::to_string(score);
      if (score > bestScore) bestScore = score, best = i;
    }
    return best;
  };
  std::string scores;

  // The application stores a loop's name once the loop has started; on a loaded machine that can
  // take a while after the click, so recordings run from the click to well after that moment.
  const auto waitUntilStored = [&](const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (fileText(app_->settingsFile()).find("<string>" + name + "</string>") == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  };

  // A click on cell 0 plays s0: the recording is loud and follows s0's envelope best.
  size_t from = recorder.frames();
  click(*window, rect("cell:0").centerX(), rect("cell:0").centerY());
  ASSERT_TRUE(waitUntilStored("s0"));
  recorder.waitFrames(seconds(8), 20000);
  auto played = recorder.samples(0, from, recorder.frames());
  ASSERT_GT(rms(played), 0.01) << "no sound after the click";
  EXPECT_EQ(identify(played, 3, scores), 0) << scores;

  // Another cell switches loops with no overlap: what plays now is s1, not s0.
  // The recording starts at the click, so the new loop's first three seconds lie inside it; an
  // opening that long tells the loops apart even when a loaded machine drops a block or two.
  from = recorder.frames();
  const size_t switchedFrom = from;
  click(*window, rect("cell:1").centerX(), rect("cell:1").centerY());
  ASSERT_TRUE(waitUntilStored("s1"));
  recorder.waitFrames(seconds(5), 20000);
  EXPECT_EQ(identify(recorder.samples(0, from, recorder.frames()), 3, scores), 1) << scores;
  const auto& s1 = loops[1];

  // The tempo slider at its right end speeds the loop up: a pass gets shorter, the level stays.
  const double loopSeconds = double(s1.size()) / rate;
  const auto tempo = rect("tempoSlider");
  click(*window, tempo.x + tempo.width - 2, tempo.centerY());
  recorder.waitFrames(seconds(0.5), 5000);
  from = recorder.frames();
  recorder.waitFrames(seconds(std::max(4.0, loopSeconds * 1.5)), 30000);
  const auto fast = recorder.samples(0, from, recorder.frames());
  const size_t period = bestPeriod(envelope(fast, window10ms), size_t(loopSeconds * 100 * 0.2),
                                   size_t(loopSeconds * 100 * 0.9));
  EXPECT_LT(double(period) / 100, loopSeconds * 0.9) << "a pass did not get shorter";
  EXPECT_GT(rms(fast), 0.01);
  // The pitch stays: inside the hits the signal crosses zero as often as at the loop's own speed
  // (a plain speed-up would double it).
  const auto normal = recorder.samples(0, switchedFrom, switchedFrom + seconds(3));
  const double brightness = activeZeroCrossingRate(fast, window10ms, 0.02) / activeZeroCrossingRate(normal, window10ms, 0.02);
  EXPECT_GT(brightness, 0.75);
  EXPECT_LT(brightness, 1.33);

  // The volume slider at its left end silences the loop; at its right end it sounds again.
  const auto volume = rect("volumeSlider");
  click(*window, volume.x + 1, volume.centerY());
  recorder.waitFrames(seconds(0.3), 5000);
  from = recorder.frames();
  recorder.waitFrames(seconds(1), 5000);
  EXPECT_LT(rms(recorder.samples(0, from, recorder.frames())), 1e-4);
  // Level over whole passes of the loop at the current speed, so the loop's own sections even out.
  const size_t pass = size_t(double(period) / 100 * rate);
  const auto levelOverTwoPasses = [&] {
    recorder.waitFrames(seconds(0.3), 5000);
    const size_t start = recorder.frames();
    recorder.waitFrames(2 * pass, 30000);
    return rms(recorder.samples(0, start, start + 2 * pass));
  };
  click(*window, volume.x + volume.width - 2, volume.centerY());
  const double full = levelOverTwoPasses();
  EXPECT_GT(full, 0.01);
  click(*window, volume.centerX(), volume.centerY());
  const double half = levelOverTwoPasses();
  EXPECT_NEAR(half / full, 0.5, 0.12) << "the middle of the volume slider halves the level";

  // Stop: silence within 50 ms of the click reaching the X server, and the key leaves the
  // settings file.
  const auto stop = rect("stopButton");
  const size_t beforeStop = recorder.frames();
  clickNow(*window, stop.centerX(), stop.centerY());
  const size_t clicked = recorder.frames();
  recorder.waitFrames(seconds(1), 5000);
  const auto afterStop = recorder.samples(0, beforeStop, recorder.frames());
  const double silenceAfterClick = (double(silentFrom(afterStop, 1e-4)) - double(clicked - beforeStop)) / rate;
  EXPECT_LT(silenceAfterClick, 0.05);
  EXPECT_EQ(fileText(app_->settingsFile()).find("fileNameActive"), std::string::npos);

  // The same cell plays again after Stop.
  click(*window, rect("cell:1").centerX(), rect("cell:1").centerY());
  recorder.waitFrames(seconds(0.5), 5000);
  from = recorder.frames();
  recorder.waitFrames(seconds(1), 5000);
  EXPECT_GT(rms(recorder.samples(0, from, recorder.frames())), 0.01);

  // SIGTERM after a loop started: the key is gone, exit status 0.
  EXPECT_EQ(app_->signalAndWait(SIGTERM, 20s), 0);
  EXPECT_EQ(fileText(app_->settingsFile()).find("fileNameActive"), std::string::npos);
}

}  // namespace
}  // namespace e2e
