// The navigation controller in a shown window: appearance calls in order on push and pop, the
// bar's hidden flag, the back control, and segues that push a new screen each time.
#include <gtkmm/button.h>

#include "StoryboardFixture.h"
#include "UiTestSupport.h"
#include "ui/UINavigationController.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"

using namespace uitest;

namespace {

// A recording root screen in a navigation controller that is a window's root but not yet shown;
// each RecordingController appends name.callback entries to log_.
class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    UITEST_REQUIRE_DISPLAY();
    root_ = std::make_shared<RecordingController>("root", &log_);
    navigation_ = ui::UINavigationController::initWithRootViewController(root_);
    window_ = std::make_shared<ui::UIWindow>();
    window_->setRootViewController(navigation_);
  }
  void TearDown() override { ui::UIApplication::sharedApplication()->setKeyWindow(nullptr); }

  // Declared first so it is destroyed after the controllers that hold a pointer to it.
  std::vector<std::string> log_;
  std::shared_ptr<RecordingController> root_;
  std::shared_ptr<ui::UINavigationController> navigation_;
  std::shared_ptr<ui::UIWindow> window_;
};

}  // namespace

TEST_F(Navigation, PushAndPopSendAppearanceCallsInOrder) {
  EXPECT_TRUE(log_.empty()) << "nothing loads before the window is shown";
  window_->makeKeyAndVisible();
  EXPECT_EQ(log_, (std::vector<std::string>{"root.viewDidLoad", "root.viewWillAppear", "root.viewDidAppear"}));

  log_.clear();
  const auto second = std::make_shared<RecordingController>("second", &log_);
  // Even with animation asked for, all five calls are logged when push returns: the new screen
  // loads first, then both will-calls, then both did-calls, the leaving screen first in each pair.
  navigation_->pushViewControllerAnimated(second, true);
  EXPECT_EQ(log_, (std::vector<std::string>{"second.viewDidLoad", "root.viewWillDisappear", "second.viewWillAppear",
                                            "root.viewDidDisappear", "second.viewDidAppear"}));
  EXPECT_EQ(second->navigationController(), navigation_);
  EXPECT_EQ(navigation_->topViewController(), second);

  log_.clear();
  // Pop returns the removed screen; the root is already loaded, so the order is the same pairs
  // with no viewDidLoad.
  EXPECT_EQ(navigation_->popViewControllerAnimated(false), second);
  EXPECT_EQ(log_, (std::vector<std::string>{"second.viewWillDisappear", "root.viewWillAppear",
                                            "second.viewDidDisappear", "root.viewDidAppear"}));
  EXPECT_FALSE(second->navigationController()) << "a popped screen has left the stack";

  log_.clear();
  // With only the root on the stack, pop returns null and sends no calls.
  EXPECT_FALSE(navigation_->popViewControllerAnimated(false)) << "the root screen stays";
  EXPECT_TRUE(log_.empty());
}

TEST_F(Navigation, BarHiddenFlagIsTheBarWidgetsVisibility) {
  window_->makeKeyAndVisible();
  const auto bar = navigation_->navigationBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isHidden());
  bar->setHidden(true);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(bar->widget()->get_visible()) << "hidden at once, not at the next redraw";
  bar->setHidden(false);
  EXPECT_TRUE(bar->widget()->get_visible());
}

TEST_F(Navigation, BackControlShowsOnlyAboveTheRootAndPops) {
  window_->makeKeyAndVisible();
  const auto bar = navigation_->navigationBar();
  EXPECT_FALSE(bar->backButton()->get_visible());
  navigation_->pushViewControllerAnimated(std::make_shared<RecordingController>("second", &log_), false);
  EXPECT_TRUE(bar->backButton()->get_visible());

  log_.clear();
  // activate() goes through GTK, so the pop is waited for; log_.at(1) skips the second screen's
  // viewWillDisappear, which comes before the root's viewWillAppear.
  bar->backButton()->activate();
  ASSERT_TRUE(turnUntil([&] { return navigation_->topViewController() == root_; }));
  EXPECT_EQ(log_.at(1), "root.viewWillAppear");
  EXPECT_FALSE(bar->backButton()->get_visible());
}

TEST_F(Navigation, SegueMakesANewScreenEachTimeAndKeepsTheSender) {
  foundation::NSErrorPtr error;
  // probeStoryboard and DetailController come from the storyboard fixture; the probe's own
  // navigation controller replaces the fixture's as the window root.
  const auto storyboard = ui::UIStoryboard::storyboardWithContents(probeStoryboard(), "Probe", &error);
  ASSERT_TRUE(storyboard);
  const auto probe = storyboard->instantiateInitialViewController(&error);
  ASSERT_TRUE(probe);
  const auto navigation = ui::UINavigationController::initWithRootViewController(probe);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  // instances counts DetailController constructions over the whole run, so the check is relative
  // to this value, not to zero.
  const int before = DetailController::instances;

  // The segue pushes at once: the new screen has appeared once, keeps the probe as sender and puts
  // its storyboard title in the bar.
  probe->performSegueWithIdentifierSender("toDetail", probe);
  const auto first = std::dynamic_pointer_cast<DetailController>(navigation->topViewController());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->appearances, 1);
  EXPECT_EQ(first->lastSegueSender(), probe);
  EXPECT_EQ(first->title(), "Detail");
  EXPECT_EQ(navigation->navigationBar()->title(), "Detail");

  navigation->popViewControllerAnimated(false);
  // After a pop the same segue builds a second DetailController rather than reusing the first: a
  // distinct object and two constructions in all.
  probe->performSegueWithIdentifierSender("toDetail", probe);
  const auto second = std::dynamic_pointer_cast<DetailController>(navigation->topViewController());
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(DetailController::instances, before + 2);

  probe->performSegueWithIdentifierSender("noSuchSegue", probe);
  EXPECT_EQ(navigation->topViewController(), second) << "an unknown segue pushes nothing";
}

TEST_F(Navigation, MemoryWarningReachesEveryScreenAndTraitsTheTopOne) {
  window_->makeKeyAndVisible();
  const auto second = std::make_shared<RecordingController>("second", &log_);
  navigation_->pushViewControllerAnimated(second, false);
  log_.clear();

  // The system's low-memory warning, as GLib's memory monitor gives it.
  GMemoryMonitor* monitor = g_memory_monitor_dup_default();
  ASSERT_TRUE(monitor);
  // Emitting the signal on the default monitor reaches every screen on the stack, root first,
  // though only the second is visible.
  g_signal_emit_by_name(monitor, "low-memory-warning", G_MEMORY_MONITOR_WARNING_LEVEL_LOW);
  // dup_default returns a new reference, released once the signal has been sent.
  g_object_unref(monitor);
  EXPECT_EQ(log_, (std::vector<std::string>{"root.didReceiveMemoryWarning", "second.didReceiveMemoryWarning"}));
}

TEST_F(Navigation, StatusStripFollowsTheTopScreensStyleAndTheActivityIndicator) {
  // Set before showing; the style shown follows the top screen, so pushing a default-styled screen
  // changes it and popping restores the root's.
  root_->style = ui::UIStatusBarStyle::LightContent;
  window_->makeKeyAndVisible();
  EXPECT_EQ(window_->statusBarStyle(), ui::UIStatusBarStyle::LightContent);
  navigation_->pushViewControllerAnimated(std::make_shared<RecordingController>("second", &log_), false);
  EXPECT_EQ(window_->statusBarStyle(), ui::UIStatusBarStyle::Default);
  navigation_->popViewControllerAnimated(false);
  EXPECT_EQ(window_->statusBarStyle(), ui::UIStatusBarStyle::LightContent);

  const auto application = ui::UIApplication::sharedApplication();
  // The network activity flag is set on the application and shown by the window.
  application->setNetworkActivityIndicatorVisible(true);
  EXPECT_TRUE(window_->isNetworkActivityIndicatorShown());
  application->setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(window_->isNetworkActivityIndicatorShown());
}
