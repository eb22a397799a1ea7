// Real clicks and key presses on the grid under Xvfb (xdotool): a cell is selected the same way
// whichever input reaches it, Tab stops once in the grid, and the arrow keys follow the layout.
// These tests give the window the X input focus, so they run alone (RUN_SERIAL).
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "GridFixture.h"
#include "RealInput.h"
#include "ui/UIButton.h"

using namespace uitest;

namespace {

/// How the user reaches the fifth cell and selects it.
struct InputMethod {
  const char* name;
  const char* key;  // none: a pointer click
};

void PrintTo(const InputMethod& method, std::ostream* out) { *out << method.name; }

class GridInput : public GridWindow {
 protected:
  void SetUp() override {
    GridWindow::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    if (const auto why = realInputUnavailable(); !why.empty()) GTEST_SKIP() << why;
    // A button after the grid, so Tab has somewhere to go.
    button_ = std::make_shared<ui::UIButton>();
    button_->setTitle("After");
    screen_->view()->addSubview(button_);
    show();
    ASSERT_TRUE(waitForKeyboardFocus(*window_->gtkWindow())) << "the window never got the keyboard focus";
    // Whatever GTK focused when the window appeared, Tab starts from the top of the window.
    window_->gtkWindow()->unset_focus();
  }
  Gtk::Widget* cellWidget(long item) { return grid_->cellForItemAtIndexPath({0, item})->widget(); }
  /// Presses the key and waits until the cell of the item has the focus.
  ::testing::AssertionResult keyFocuses(const char* key, long item) {
    if (!pressKey(*window_->gtkWindow(), key)) return ::testing::AssertionFailure() << "xdotool key " << key;
    if (!turnUntil([&] { return cellWidget(item)->has_focus(); }))
      return ::testing::AssertionFailure() << key << " did not bring the focus to cell " << item;
    return ::testing::AssertionSuccess();
  }

  std::shared_ptr<ui::UIButton> button_;
};

class SelectingTheFifthCell : public GridInput, public testing::WithParamInterface<InputMethod> {};

TEST_P(SelectingTheFifthCell, ReachesDidSelectOnceForItsItem) {
  const auto& method = GetParam();
  if (!method.key) {
    ASSERT_TRUE(clickWidget(*window_->gtkWindow(), *cellWidget(4)));
  } else {
    // Tab enters the grid at its first cell; right, then down a row of three, is the fifth.
    ASSERT_TRUE(keyFocuses("Tab", 0));
    ASSERT_TRUE(keyFocuses("Right", 1));
    ASSERT_TRUE(keyFocuses("Down", 4));
    EXPECT_TRUE(cellWidget(4)->has_visible_focus()) << "the focus is drawn on the cell";
    EXPECT_TRUE(server_->selected.empty()) << "moving the focus selects nothing";
    ASSERT_TRUE(pressKey(*window_->gtkWindow(), method.key));
  }
  ASSERT_TRUE(turnUntil([&] { return !server_->selected.empty(); })) << "nothing selected";
  EXPECT_EQ(server_->selected, std::vector<foundation::NSInteger>{4});
  EXPECT_EQ(grid_->focusedItemIndexPath().item, 4) << "the grid's stop in the focus chain follows";
}

INSTANTIATE_TEST_SUITE_P(InputMethods, SelectingTheFifthCell,
                         testing::Values(InputMethod{"click", nullptr}, InputMethod{"Enter", "Return"},
                                         InputMethod{"Space", "space"}),
                         [](const testing::TestParamInfo<InputMethod>& info) { return std::string(info.param.name); });

TEST_F(GridInput, ArrowsFollowTheRowsAndTabStopsOnceInTheGrid) {
  ASSERT_TRUE(keyFocuses("Tab", 0));
  struct Step {
    const char* key;
    long item;
  };
  // Right runs along a row and on to the next; up and down keep the column; at the top row Up
  // keeps the focus where it is, so the Right after it starts from the same cell.
  for (const auto& step : {Step{"Right", 1}, Step{"Right", 2}, Step{"Right", 3}, Step{"Down", 6}, Step{"Up", 3},
                           Step{"Left", 2}, Step{"Up", 2}, Step{"Right", 3}, Step{"Up", 0}, Step{"Left", 0}}) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(keyFocuses(step.key, step.item));
  }
  EXPECT_EQ(grid_->focusedItemIndexPath().item, 0);

  // Down to the last row: the grid scrolls the focused cell into view.
  for (long item = 3; item <= 30; item += 3) ASSERT_TRUE(keyFocuses("Down", item));
  EXPECT_TRUE(turnUntil([&] {
    const auto visible = grid_->visibleCells();
    return std::find(visible.begin(), visible.end(), grid_->cellForItemAtIndexPath({0, 30})) != visible.end();
  })) << "the focused cell stayed out of view";

  // Tab leaves the grid in one step; Shift+Tab comes back to the cell last reached.
  ASSERT_TRUE(pressKey(*window_->gtkWindow(), "Tab"));
  ASSERT_TRUE(turnUntil([&] { return button_->widget()->has_focus(); })) << "Tab went through the cells";
  ASSERT_TRUE(keyFocuses("shift+Tab", 30));
  EXPECT_TRUE(server_->selected.empty());
}

}  // namespace
