// The connection panel in a real window (under Xvfb), placed by the controller at the edge asked
// for and following the connections of the published port.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "JackRecorder.h"
#include "LoopsController.h"
#include "TestEnvironment.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioUnit.h"
#include "foundation/MainQueue.h"
#include "interapp/ConnectionPanel.h"
#include "interapp/InterAppAudioController.h"
#include "ui/UIApplication.h"
#include "ui/UIWindow.h"

namespace {

using interapp::ConnectionPanel;
using interapp::ConnectionPanelPosition;

/// Turns the main loop until `done` holds or two seconds pass.
bool turnMainLoopUntil(const std::function<bool()>& done) {
  // 400 turns of 5 ms each give the two-second limit.
  for (int i = 0; i < 400 && !done(); ++i) {
    foundation::drainMainQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// Skipped without a JACK server or a display. The session runs on JACK before the controller is
// made, so its Loops port can be published. The window is made the key window, which is where the
// panel is placed.
class Panel : public testing::Test {
 protected:
  void SetUp() override {
    if (!interapptest::useTestJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
    if (!ui::UIApplication::initializeToolkit()) GTEST_SKIP() << "no display";
    audio::AVAudioSession::resetForTesting();
    setenv("VANTREL_AUDIO", "jack", 1);
    ASSERT_TRUE(audio::AVAudioSession::sharedInstance()->setActiveWithOptions(true, 0, nullptr));
    window_ = std::make_shared<ui::UIWindow>();
    ui::UIApplication::sharedApplication()->setKeyWindow(window_);
    controller_ = interapptest::loopsController();
    ASSERT_TRUE(controller_);
    // One port shows publication passed the Info.plist check against bundle_.
    ASSERT_EQ(controller_->senderPorts().size(), 1u);
  }
  // The controller goes first, so it can take its panel off the window while that window still
  // exists.
  void TearDown() override {
    controller_.reset();
    window_.reset();
    audio::AVAudioSession::resetForTesting();
  }
  // Null when no edge panel is set or the one set is not a ConnectionPanel.
  ConnectionPanel* placed() const { return dynamic_cast<ConnectionPanel*>(window_->edgePanel()); }

  // Version 1 and the codes match the port that loopsController adds.
  interapptest::FixtureBundle bundle_{interapptest::componentXml("aurg", "vnlp", "Vtrl", "Loops", 1)};
  std::shared_ptr<ui::UIWindow> window_;
  std::shared_ptr<interapp::InterAppAudioController> controller_;
};

// The panel appears only after the queue drains. It names the port and shows "Nothing connected"
// when nothing is connected. A later edge moves the same object.
TEST_F(Panel, PlacedAtTheEdgeAskedForOnTheNextTurn) {
  controller_->setConnectionPanelPosition(ConnectionPanelPosition::Right);
  EXPECT_FALSE(window_->edgePanel()) << "nothing placed before the main loop turns";
  foundation::drainMainQueue();
  ConnectionPanel* panel = placed();
  ASSERT_TRUE(panel);
  EXPECT_EQ(window_->edgePanelEdge(), ui::UIWindow::kEdgeRight);
  EXPECT_EQ(panel->portNameText(), "Loops");
  EXPECT_EQ(panel->connectionTexts(), std::vector<std::string>{"Nothing connected"});

  controller_->setConnectionPanelPosition(ConnectionPanelPosition::Top);
  foundation::drainMainQueue();
  EXPECT_EQ(placed(), panel) << "the same panel moves";
  EXPECT_EQ(window_->edgePanelEdge(), ui::UIWindow::kEdgeTop);

  // Asking for the edge already asked for changes nothing: the panel taken off stays off.
  window_->setEdgePanel(nullptr, ui::UIWindow::kEdgeTop);
  // Only a change of edge re-places the panel; repeating the current one leaves the window as it
  // is.
  controller_->setConnectionPanelPosition(ConnectionPanelPosition::Top);
  foundation::drainMainQueue();
  EXPECT_FALSE(window_->edgePanel());
}

// One recorder input joined to both outputs must appear once. Destroying the recorder closes its
// JACK client, which removes its connections, and the list returns to "Nothing connected".
TEST_F(Panel, ListsWhatIsConnectedToThePort) {
  controller_->setConnectionPanelPosition(ConnectionPanelPosition::Left);
  foundation::drainMainQueue();
  ASSERT_TRUE(placed());
  auto recorder = std::make_unique<testsupport::JackRecorder>("vt-panel-recorder", 1);
  ASSERT_TRUE(recorder->ok());
  const std::string inName = recorder->portName(0);
  const auto ports = controller_->jackPortsOf(*controller_->senderPorts().front());
  ASSERT_TRUE(recorder->connect(ports.at(0)));
  ASSERT_TRUE(recorder->connect(ports.at(1)));
  // placed() is dereferenced without a check, resting on the ASSERT above that a panel exists.
  EXPECT_TRUE(turnMainLoopUntil([&] { return placed()->connectionTexts() == std::vector<std::string>{inName}; }))
      << "a port connected to both outputs is listed once";
  recorder.reset();
  EXPECT_TRUE(turnMainLoopUntil(
      [&] { return placed()->connectionTexts() == std::vector<std::string>{"Nothing connected"}; }));
}

// The panel comes off as soon as the controller is released, with no main-loop turn in between.
TEST_F(Panel, TakenOffWhenTheControllerGoes) {
  controller_->setConnectionPanelPosition(ConnectionPanelPosition::Bottom);
  foundation::drainMainQueue();
  ASSERT_TRUE(placed());
  controller_.reset();
  EXPECT_FALSE(window_->edgePanel());
}

}  // namespace

namespace {

// Built directly, without a controller. Left and right edges lay out horizontally and top and
// bottom vertically. The tab button comes first for right and bottom, so it sits on the side
// facing the content. Moving the panel never unfolds it.
TEST(PanelLayout, TheTabFacesTheContentAndTheDetailsOpenFromTheEdge) {
  if (!ui::UIApplication::initializeToolkit()) GTEST_SKIP() << "no display";
  struct Case {
    ConnectionPanelPosition edge;
    Gtk::Orientation orientation;
    bool tabFirst;
  };
  const Case cases[] = {
      {ConnectionPanelPosition::Right, Gtk::Orientation::HORIZONTAL, true},
      {ConnectionPanelPosition::Left, Gtk::Orientation::HORIZONTAL, false},
      {ConnectionPanelPosition::Bottom, Gtk::Orientation::VERTICAL, true},
      {ConnectionPanelPosition::Top, Gtk::Orientation::VERTICAL, false},
  };
  ConnectionPanel panel(ConnectionPanelPosition::Right);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edge));
    panel.setEdge(c.edge);
    EXPECT_EQ(panel.get_orientation(), c.orientation);
    // The tab is the panel's Gtk::Button, so a button as first child means the tab leads.
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(panel.get_first_child()) != nullptr, c.tabFirst);
    EXPECT_FALSE(panel.isExpanded()) << "the details start folded away";
  }
  panel.setExpanded(true);
  EXPECT_TRUE(panel.isExpanded());
}

}  // namespace
