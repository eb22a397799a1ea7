// The application's own storyboard, read from the source tree, with stand-in screens that declare
// the outlets and actions the application's screens have (the application is not linked here).
#include <gtkmm/scale.h>

#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UISlider.h"
#include "ui/UIStoryboard.h"
#include "ui/UIWindow.h"
#include "ui/ViewClassRegistry.h"

namespace mainscenes {

/// Declares the main screen's outlets and actions; serves a grid of 33 cells a 3.3th of the screen wide.
class ViewController : public ui::UIViewController,
                       public ui::UICollectionViewDataSource,
                       public ui::UICollectionViewDelegateFlowLayout {
 public:
  explicit ViewController(const ui::NSCoder& coder) : ui::UIViewController(coder) {}
  void setCollectionView(std::shared_ptr<ui::UICollectionView> v) { collectionView = std::move(v); }
  void setWebBtn(std::shared_ptr<ui::UIButton> v) { webBtn = std::move(v); }
  void setTempoSlider(std::shared_ptr<ui::UISlider> v) { tempoSlider = std::move(v); }
  void setVolumeSlider(std::shared_ptr<ui::UISlider> v) { volumeSlider = std::move(v); }
  // Every recording action lands here: the sender is dropped and only the selector name is
  // appended, so the tests compare which actions fired and in what order, not their arguments.
  void record(std::shared_ptr<foundation::NSObject>, const char* name) { calls.push_back(name); }
  void volumeSliderMoved(std::shared_ptr<foundation::NSObject> s) { record(s, "volumeSliderMoved:"); }
  void tempSliderMoved(std::shared_ptr<foundation::NSObject> s) { record(s, "tempSliderMoved:"); }
  void stopButtonPressed(std::shared_ptr<foundation::NSObject> s) { record(s, "stopButtonPressed:"); }
  // Records nothing: it performs the ViewController2WebView segue with this screen as sender,
  // which the second test reads back through the web screen's lastSegueSender.
  void webClick(std::shared_ptr<foundation::NSObject>) {
    performSegueWithIdentifierSender("ViewController2WebView", shared_from_this());
  }
  // Keys must match the outlet names in the storyboard's connections; the first test asserts that
  // all four fields are set once the view loads.
  std::map<std::string, ui::OutletSetter> outlets() override {
    return {{"collectionView", outlet(this, &ViewController::setCollectionView)},
            {"webBtn", outlet(this, &ViewController::setWebBtn)},
            {"tempoSlider", outlet(this, &ViewController::setTempoSlider)},
            {"volumeSlider", outlet(this, &ViewController::setVolumeSlider)}};
  }
  // Keys keep the trailing colon of a one-argument selector, and the three recording handlers
  // append these same strings to calls.
  std::map<std::string, ui::ActionHandler> actions() override {
    return {{"volumeSliderMoved:", action(this, &ViewController::volumeSliderMoved)},
            {"tempSliderMoved:", action(this, &ViewController::tempSliderMoved)},
            {"stopButtonPressed:", action(this, &ViewController::stopButtonPressed)},
            {"webClick:", action(this, &ViewController::webClick)}};
  }
  foundation::NSInteger collectionViewNumberOfItemsInSection(ui::UICollectionView&, foundation::NSInteger) override {
    return 33;
  }
  std::shared_ptr<ui::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::UICollectionView& view, const ui::NSIndexPath& path) override {
    // Dequeues the storyboard's loopCell prototype; the first test dequeues it directly and
    // expects an image view tagged 1 inside.
    return view.dequeueReusableCellWithReuseIdentifierForIndexPath("loopCell", path);
  }
  ui::CGSize collectionViewLayoutSizeForItemAtIndexPath(ui::UICollectionView&, ui::UICollectionViewLayout&,
                                                        const ui::NSIndexPath&) override {
    // A side is the screen width over 3.3, so three cells fit a row and a fourth cannot: at a
    // width of 390 a side is about 118.2, three take about 354.5 and four would need about 472.7.
    const double side = ui::UIScreen::mainScreen()->bounds().size.width / 3.3;
    return {side, side};
  }

  std::shared_ptr<ui::UICollectionView> collectionView;
  std::shared_ptr<ui::UIButton> webBtn;
  std::shared_ptr<ui::UISlider> tempoSlider, volumeSlider;
  std::vector<std::string> calls;
};

/// Declares the web screen's outlet.
class WebViewController : public ui::UIViewController {
 public:
  explicit WebViewController(const ui::NSCoder& coder) : ui::UIViewController(coder) {}
  std::map<std::string, ui::OutletSetter> outlets() override {
    return {{"webView", outlet(this, &WebViewController::setWebView)}};
  }
  // Receives whatever view the storyboard builds for webView; mainStoryboard registers a plain
  // UIView for that class, so the test only checks that it is non-null.
  void setWebView(std::shared_ptr<ui::UIView> v) { webView = std::move(v); }
  std::shared_ptr<ui::UIView> webView;
};

UI_REGISTER_VIEW_CONTROLLER(ViewController)
UI_REGISTER_VIEW_CONTROLLER(WebViewController)

}  // namespace mainscenes

namespace {

using mainscenes::ViewController;
using uitest::turnFor;
using uitest::turnUntil;

// Reads the storyboard file whole, parses it under the name Main and validates its controllers;
// failures are reported through EXPECT, and the result, null on a parse failure, is returned for
// the caller to ASSERT on.
std::shared_ptr<ui::UIStoryboard> mainStoryboard() {
  // The web layer is not linked here: a plain view stands where the web view goes.
  ui::registerViewClass("WKWebView", [](const ui::UIViewDeclaration&) { return std::make_shared<ui::UIView>(); });
  std::ifstream file(std::string(VANTREL_SOURCE_DIR) + "/resources/Main.storyboard");
  std::stringstream text;
  text << file.rdbuf();
  foundation::NSErrorPtr error;
  // error is read only when it was set, so a failure without one prints an empty message instead
  // of dereferencing null.
  auto storyboard = ui::UIStoryboard::storyboardWithContents(text.str(), "Main", &error);
  EXPECT_TRUE(storyboard) << (error ? error->localizedDescription() : "");
  if (storyboard) {
    EXPECT_TRUE(storyboard->validateControllers(&error)) << (error ? error->localizedDescription() : "");
  }
  return storyboard;
}

}  // namespace

TEST(MainStoryboard, MainScreenHasItsControlsWiredToItsActions) {
  UITEST_REQUIRE_DISPLAY();
  const auto storyboard = mainStoryboard();
  ASSERT_TRUE(storyboard);
  const auto screen = std::dynamic_pointer_cast<ViewController>(storyboard->instantiateInitialViewController());
  ASSERT_TRUE(screen);
  // Loading the view is what connects the outlets and actions; the assert below fails if any
  // connection is missing.
  screen->view();
  ASSERT_TRUE(screen->collectionView && screen->webBtn && screen->tempoSlider && screen->volumeSlider);
  EXPECT_FLOAT_EQ(screen->tempoSlider->value(), 1.0f);
  EXPECT_LT(screen->tempoSlider->minimumValue(), 1.0f);
  EXPECT_GT(screen->tempoSlider->maximumValue(), 1.0f);
  EXPECT_FLOAT_EQ(screen->volumeSlider->minimumValue(), 0.0f);
  EXPECT_FLOAT_EQ(screen->volumeSlider->maximumValue(), 1.0f);

  // Setting the GTK scale directly behaves like a user drag and fires the action; 1.5 and 0.5 lie
  // inside the ranges checked above, so neither is clamped.
  dynamic_cast<Gtk::Scale*>(screen->tempoSlider->widget())->set_value(1.5);
  dynamic_cast<Gtk::Scale*>(screen->volumeSlider->widget())->set_value(0.5);
  // The stop button is the other button beside the web button.
  auto* stop = screen->webBtn->widget()->get_prev_sibling();
  ASSERT_TRUE(GTK_IS_BUTTON(stop->gobj()));
  g_signal_emit_by_name(stop->gobj(), "clicked");
  // The order follows the order of the changes: tempo, then volume, then the stop click.
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"tempSliderMoved:", "volumeSliderMoved:", "stopButtonPressed:"}));

  // Dequeuing needs no data source; viewWithTag(1) must find an image view in the prototype.
  const auto cell = screen->collectionView->dequeueReusableCellWithReuseIdentifierForIndexPath("loopCell", {0, 0});
  ASSERT_TRUE(cell);
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::UIImageView>(cell->viewWithTag(1)));
}

// The screen sits in a navigation controller so the web segue has a stack to push onto; delegate
// and data source are set after view(), since collectionView is only connected then.
TEST(MainStoryboard, GridShowsThreeCellsToARowAndTheWebButtonPushesTheWebScreen) {
  UITEST_REQUIRE_DISPLAY();
  const auto storyboard = mainStoryboard();
  ASSERT_TRUE(storyboard);
  const auto screen = std::dynamic_pointer_cast<ViewController>(storyboard->instantiateInitialViewController());
  ASSERT_TRUE(screen);
  const auto navigation = ui::UINavigationController::initWithRootViewController(screen);
  const auto window = std::make_shared<ui::UIWindow>();
  window->setRootViewController(navigation);
  screen->view();
  screen->collectionView->setDelegate(screen);
  screen->collectionView->setDataSource(screen);
  window->makeKeyAndVisible();
  // Waits for GTK to give the grid a width, then turns the loop 100 ms more so layout settles
  // before widths and frames are compared.
  ASSERT_TRUE(turnUntil([&] { return screen->collectionView->widget()->get_width() > 0; }));
  turnFor(std::chrono::milliseconds(100));
  EXPECT_EQ(screen->collectionView->widget()->get_width(), window->widget()->get_width()) << "the grid spans the screen";
  const auto grid = screen->collectionView;
  // Items 0 and 2 share a row and item 3 starts a lower one: three cells to a row, as the 3.3
  // divisor gives.
  EXPECT_DOUBLE_EQ(grid->frameForItemAtIndexPath({0, 2}).origin.y, grid->frameForItemAtIndexPath({0, 0}).origin.y);
  EXPECT_GT(grid->frameForItemAtIndexPath({0, 3}).origin.y, grid->frameForItemAtIndexPath({0, 0}).origin.y);

  // Clicked reaches webClick through the storyboard's action; the pushed screen is read at once,
  // without turning the loop.
  g_signal_emit_by_name(screen->webBtn->widget()->gobj(), "clicked");
  const auto web = std::dynamic_pointer_cast<mainscenes::WebViewController>(navigation->topViewController());
  ASSERT_TRUE(web) << "the segue pushes the web screen";
  EXPECT_TRUE(web->webView);
  EXPECT_EQ(web->lastSegueSender(), screen);
  // Clears the key window so later tests see the default screen bounds again.
  ui::UIApplication::sharedApplication()->setKeyWindow(nullptr);
}
