// The main screen and its grid: pictures for the stored name, cell sizes, trait changes, the
// shared inter-app controller, the weak web button and memory warnings.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScreenFixture.h"
#include "foundation/MainQueue.h"
#include "foundation/NSUserDefaults.h"
#include "interapp/InterAppAudioController.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITraitCollection.h"

namespace apptest {
namespace {

using ui::UIUserInterfaceSizeClass;

// The window, screen, delegate, bundle folder and the helpers showAtWidth, resizeTo and pictureOf
// all come from ScreenFixture.
class MainScreen : public ScreenFixture {};

TEST_F(MainScreen, CellPicturesFollowTheStoredName) {
  showAtWidth(390);
  // row7 and row17 are the picture names expected for cells 7 and 17 under each stored value.
  struct Case {
    const char* name;
    std::optional<foundation::Value> stored;
    const char* row7;
    const char* row17;
  };
  // A cell lights only for an exact match of "s" followed by its row. "s17" lights row 17 alone,
  // while a capital letter, a leading zero or a number lights nothing. Rows 27, 0 and 32 are
  // checked every time to show that no other cell lights.
  const Case cases[] = {
      {"nothing stored", std::nullopt, "i7", "i17"},
      {"s7", foundation::Value("s7"), "i7i", "i17"},
      {"s17 is not s7", foundation::Value("s17"), "i7", "i17i"},
      {"case counts", foundation::Value("S7"), "i7", "i17"},
      {"no leading zeros", foundation::Value("s07"), "i7", "i17"},
      {"a number is no name", foundation::Value(7), "i7", "i17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the first case the key is given an empty optional, which stands for nothing stored.
    foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(c.stored, "fileNameActive");
    // The grid is reloaded so that its cells are configured again with the stored name.
    screen_->collectionView()->reloadData();
    EXPECT_EQ(pictureOf(7), c.row7);
    EXPECT_EQ(pictureOf(17), c.row17);
    EXPECT_EQ(pictureOf(27), "i27");
    EXPECT_EQ(pictureOf(0), "i0");
    EXPECT_EQ(pictureOf(32), "i32");
  }
}

// The cell of the stored loop needs its highlighted picture; when that file is missing the
// cell shows nothing rather than keeping the picture it had.
TEST_F(MainScreen, ACellWhosePictureIsMissingShowsNone) {
  // Only the highlighted picture for cell 5 is removed, so the cell still shows its normal picture
  // until the name is stored.
  std::filesystem::remove(bundle_ / "i5i.png");
  showAtWidth(390);
  ASSERT_EQ(pictureOf(5), "i5");
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s5"), "fileNameActive");
  screen_->collectionView()->reloadData();
  // An empty name means the image view holds no picture at all, rather than keeping "i5".
  EXPECT_EQ(pictureOf(5), "");
}

// Here the screen is built with no arguments and the grid is bare, with no registered cell
// prototype. The screen still returns a cell, but the cell lacks the view tagged 1. Stderr is
// captured and its text ignored.
TEST(MainScreenAlone, AGridWithoutTheCellPrototypeGetsAnEmptyCell) {
  ASSERT_TRUE(ui::UIApplication::initializeToolkit());
  const auto screen = std::make_shared<ViewController>(std::nullopt, nullptr);
  const auto grid = ui::UICollectionView::create();
  testing::internal::CaptureStderr();
  const auto cell = screen->collectionViewCellForItemAtIndexPath(*grid, ui::NSIndexPath::indexPathForItemInSection(3, 0));
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cell) << "the grid always gets a cell";
  EXPECT_FALSE(cell->viewWithTag(1));
}

// Both sides of each cell are the width divided by 3.3, for every row; at 375 points that comes to
// about 113.6. Sections past the first still report 33 items.
TEST_F(MainScreen, OneSectionOfThirtyThreeSquareCellsSizedFromTheScreenWidth) {
  showAtWidth(390);
  auto& grid = *screen_->collectionView();
  EXPECT_EQ(screen_->numberOfSectionsInCollectionView(grid), 1);
  for (const long section : {0L, 1L, 7L}) EXPECT_EQ(screen_->collectionViewNumberOfItemsInSection(grid, section), 33);
  for (const double width : {320.0, 375.0, 414.0}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(resizeTo(width));
    for (const long row : {0L, 32L}) {
      const auto size = screen_->collectionViewLayoutSizeForItemAtIndexPath(
          grid, *grid.collectionViewLayout(), ui::NSIndexPath::indexPathForItemInSection(row, 0));
      EXPECT_EQ(size.width, width / 3.3);
      EXPECT_EQ(size.height, width / 3.3);
    }
  }
}

// Only the horizontal size class counts. With no previous collection the layout is invalidated,
// and a change in the vertical class alone leaves it untouched. A change either way between
// compact and regular invalidates it once, and the test relies on widths 390 and 700 giving
// compact and regular.
TEST_F(MainScreen, TraitChangesInvalidateTheLayoutOnlyWhenTheWidthClassChanges) {
  struct Case {
    const char* name;
    double width;
    std::shared_ptr<ui::UITraitCollection> previous;
    bool invalidates;
  };
  const auto traits = [](UIUserInterfaceSizeClass h, UIUserInterfaceSizeClass v) {
    return std::make_shared<ui::UITraitCollection>(h, v);
  };
  const Case cases[] = {
      {"no previous collection", 390, nullptr, true},
      {"vertical change only", 390, traits(UIUserInterfaceSizeClass::Compact, UIUserInterfaceSizeClass::Compact), false},
      {"compact to regular", 700, traits(UIUserInterfaceSizeClass::Compact, UIUserInterfaceSizeClass::Regular), true},
      {"regular to compact", 390, traits(UIUserInterfaceSizeClass::Regular, UIUserInterfaceSizeClass::Regular), true},
  };
  showAtWidth(390);
  const auto layout = screen_->collectionView()->collectionViewLayout();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(resizeTo(c.width));
    // Invalidations are counted as a difference, so those caused by showing and resizing the
    // screen do not count.
    const auto before = layout->invalidationCount();
    screen_->traitCollectionDidChange(c.previous);
    EXPECT_EQ(layout->invalidationCount() - before, c.invalidates ? 1u : 0u);
  }
}

// Before the screen is shown its grid is null. A trait change must then neither touch the grid nor
// create a player, a time-pitch node or a controller.
TEST(MainScreenAlone, TraitChangeBeforeTheGridIsSetDoesNothing) {
  ASSERT_TRUE(ui::UIApplication::initializeToolkit());
  const auto screen = std::make_shared<ViewController>(std::nullopt, nullptr);
  EXPECT_FALSE(screen->collectionView());
  screen->traitCollectionDidChange(nullptr);
  EXPECT_FALSE(screen->player());
  EXPECT_FALSE(screen->timePitch());
  EXPECT_FALSE(screen->buscontroller());
}

TEST_F(MainScreen, AppearingHidesTheBarTilesTheBackgroundAndPlacesTheSharedControllerAtTheRightEdge) {
  if (!useJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
  EXPECT_EQ(screen_->appDelegate(), delegate_);
  const auto held = delegate_->busController();
  ASSERT_TRUE(held);
  // The panel starts at another edge, so only the screen can bring it to the right.
  held->setConnectionPanelPosition(interapp::ConnectionPanelPosition::Left);
  // Draining the main queue runs any queued work first, so the Left position is known to hold
  // before the screen appears.
  foundation::drainMainQueue();
  ASSERT_EQ(held->connectionPanelPosition(), interapp::ConnectionPanelPosition::Left);
  showAtWidth(390);
  // The screen takes the controller the delegate holds and makes no new creation attempt.
  EXPECT_EQ(screen_->buscontroller(), held);
  EXPECT_EQ(controllerAttempts(), 1);
  EXPECT_EQ(held->connectionPanelPosition(), interapp::ConnectionPanelPosition::Right);
  EXPECT_TRUE(window_->edgePanel()) << "the panel is placed in the window";
  EXPECT_EQ(window_->edgePanelEdge(), ui::UIWindow::kEdgeRight);
  const auto background = screen_->view()->backgroundColor();
  ASSERT_TRUE(background);
  ASSERT_TRUE(background->patternImage());
  EXPECT_EQ(background->patternImage(), ui::UIImage::imageNamed("BACKROUND"));
  EXPECT_TRUE(screen_->navigationController()->navigationBar()->isHidden());
  // Disappearing shows the navigation bar again and appearing hides it; reappearing reuses the
  // same controller.
  screen_->viewWillDisappear(false);
  EXPECT_FALSE(screen_->navigationController()->navigationBar()->isHidden());
  screen_->viewWillAppear(false);
  EXPECT_TRUE(screen_->navigationController()->navigationBar()->isHidden());
  EXPECT_EQ(screen_->buscontroller(), held);
  EXPECT_EQ(controllerAttempts(), 1);
}

// While the delegate has no controller, showing the screen makes one attempt and each later
// viewWillAppear makes one more.
TEST_F(MainScreen, WithoutAControllerEveryAppearanceTriesAgain) {
  showAtWidth(390);
  EXPECT_FALSE(screen_->buscontroller());
  EXPECT_EQ(controllerAttempts(), 1);
  screen_->viewWillAppear(false);
  EXPECT_EQ(controllerAttempts(), 2);
  EXPECT_FALSE(screen_->buscontroller());
}

// The button from the view is checked for its rounding. The setter then shows that the property
// does not keep a button alive once the test drops it.
TEST_F(MainScreen, TheWebButtonIsRoundedAndHeldWeakly) {
  showAtWidth(390);
  const auto button = screen_->webBtn();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->layer()->cornerRadius(), 5.0);
  EXPECT_TRUE(button->clipsToBounds());

  auto loose = std::make_shared<ui::UIButton>();
  screen_->setWebBtn(loose);
  EXPECT_EQ(screen_->webBtn(), loose);
  loose.reset();
  EXPECT_FALSE(screen_->webBtn());
}

// Selecting row 2 starts a loop, so there are a player and a time-pitch node for a memory warning
// to lose. The warning must keep both and leave the loop playing.
TEST_F(MainScreen, FixedAnswersAndAMemoryWarningThatKeepsEverything) {
  showAtWidth(390);
  EXPECT_FALSE(screen_->shouldAutorotate());
  EXPECT_EQ(screen_->preferredStatusBarStyle(), ui::UIStatusBarStyle::LightContent);
  screen_->collectionViewDidSelectItemAtIndexPath(*screen_->collectionView(), ui::NSIndexPath::indexPathForItemInSection(2, 0));
  const auto player = screen_->player();
  const auto timePitch = screen_->timePitch();
  ASSERT_TRUE(player);
  window_->sendMemoryWarning();
  EXPECT_EQ(screen_->player(), player);
  EXPECT_EQ(screen_->timePitch(), timePitch);
  EXPECT_TRUE(player->isPlaying());
}

}  // namespace
}  // namespace apptest
