/*
 * Builds the main screen from the Main storyboard, on top of AppFixture's state, and roots it in a
 * navigation controller inside a new window. It also offers helpers to show and resize that window
 * and to read which picture a grid cell shows. Web screens made by the storyboard come from a
 * class maker registered under the screen's class name. pointWebScreensAt swaps in a maker that
 * sets a link, and TearDown registers the plain one again.
 */
#include "ScreenFixture.h"

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "WebViewController.h"
#include "foundation/ClassRegistry.h"
#include "foundation/MainQueue.h"
#include "foundation/NSBundle.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIStoryboard.h"

namespace apptest {

namespace {

// Registers the web screen's class; screens made from the storyboard load `link` when one is given.
void registerWebScreens(std::optional<std::string> link) {
  foundation::registerClass(foundation::NSStringFromClass<WebViewController>(),
                            [link](const void* coder) -> std::shared_ptr<foundation::NSObject> {
                              // A null coder yields no screen; only a coder-built screen gets the
                              // link.
                              if (!coder) return nullptr;
                              auto screen = std::make_shared<WebViewController>(*static_cast<const ui::NSCoder*>(coder));
                              if (link) screen->setLink(*link);
                              return screen;
                            });
}

}  // namespace

void ScreenFixture::SetUp() {
  AppFixture::SetUp();
  // If the base setup failed, this stops before the toolkit or storyboard are touched.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ui::UIApplication::initializeToolkit());
  delegate_ = std::make_shared<AppDelegate>();
  ui::UIApplication::sharedApplication()->setDelegate(delegate_);
  foundation::NSErrorPtr error;
  const auto storyboard = ui::UIStoryboard::storyboardWithName("Main", foundation::NSBundle::mainBundle(), &error);
  ASSERT_TRUE(storyboard) << (error ? error->description() : "");
  // The cast gives null when the initial controller is not a ViewController, and the next assert
  // catches that.
  screen_ = std::dynamic_pointer_cast<ViewController>(storyboard->instantiateInitialViewController(&error));
  ASSERT_TRUE(screen_);
  window_ = std::make_shared<ui::UIWindow>();
  window_->setRootViewController(ui::UINavigationController::initWithRootViewController(screen_));
}

void ScreenFixture::TearDown() {
  if (window_) window_->setRootViewController(nullptr);
  // The plain maker is registered again so a later test's web screens do not keep this test's
  // link.
  registerWebScreens(std::nullopt);
  ui::UIApplication::sharedApplication()->setDelegate(nullptr);
  AppFixture::TearDown();
}

void ScreenFixture::pointWebScreensAt(const std::string& link) { registerWebScreens(link); }

void ScreenFixture::showAtWidth(double width) {
  window_->setContentSize({width, 700});
  window_->makeKeyAndVisible();
  // Queued main-queue work runs before the test looks at the shown screen.
  foundation::drainMainQueue();
}

bool ScreenFixture::resizeTo(double width) {
  window_->setContentSize({width, 700});
  // The loop polls the main loop without blocking for up to three seconds, because the screen's
  // width changes only after the toolkit has handled the resize.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    if (ui::UIScreen::mainScreen()->bounds().size.width == width) {
      foundation::drainMainQueue();
      return true;
    }
  }
  // Time ran out before the screen reached the width.
  return false;
}

std::string ScreenFixture::pictureOf(long row) {
  // What the grid shows, not what the data source would answer now: a grid that was not told
  // to reload still shows the pictures it had.
  const auto cell = screen_->collectionView()->cellForItemAtIndexPath(ui::NSIndexPath::indexPathForItemInSection(row, 0));
  // A row with no cell reads as empty.
  if (!cell) return "";
  // Tag 1 picks the cell's picture view; a missing view or image also reads as empty.
  const auto picture = std::dynamic_pointer_cast<ui::UIImageView>(cell->viewWithTag(1));
  if (!picture || !picture->image()) return "";
  // Only the file's stem is kept, so a path ending in i4i.png gives i4i.
  return std::filesystem::path(picture->image()->path()).stem().string();
}

}  // namespace apptest
