// The collection view in a shown window: cells from a prototype and their reuse, sizes asked of
// the flow-layout delegate, rows of the flow layout, visible cells, what screen readers are told
// of the cells, and a real pointer click (clicks and keys together are in InputTest.cpp).
#include <gdkmm/display.h>
#include <gdkmm/memorytexture.h>
#include <glibmm/bytes.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <sstream>

#include "GridFixture.h"
#include "PrivateDisplay.h"
#include "X11Window.h"
#include "ui/UIImage.h"

using namespace uitest;

namespace {

class CollectionView : public GridWindow {};

}  // namespace

TEST_F(CollectionView, ReloadReusesCellsAndAReusedCellKeepsWhatItShowed) {
  TemporaryBundle bundle;
  const auto pixels = Glib::Bytes::create(std::string(4 * 4 * 4, '\x7f').data(), 4 * 4 * 4);
  Gdk::MemoryTexture::create(4, 4, Gdk::MemoryTexture::Format::R8G8B8A8, pixels, 16)
      ->save_to_png((bundle.path() / "dot.png").string());

  ASSERT_EQ(grid_->numberOfItemsInSection(0), 33);
  const auto cell = grid_->cellForItemAtIndexPath({0, 5});
  ASSERT_TRUE(cell);
  const auto picture = std::dynamic_pointer_cast<ui::UIImageView>(cell->viewWithTag(1));
  ASSERT_TRUE(picture) << "found two views down";
  picture->setImage(ui::UIImage::imageNamed("dot"));
  ASSERT_TRUE(picture->image());

  grid_->reloadData();
  EXPECT_EQ(grid_->cellForItemAtIndexPath({0, 5}), cell) << "a cell comes back to its own item";
  EXPECT_EQ(picture->image(), ui::UIImage::imageNamed("dot")) << "the reused cell shows what it showed";
  EXPECT_EQ(server_->cellRequests, 66) << "each reload asks for every cell again";

  // Fewer items: the cells left over wait for reuse and are not shown.
  server_->items = 3;
  grid_->reloadData();
  EXPECT_EQ(grid_->numberOfItemsInSection(0), 3);
  EXPECT_EQ(grid_->visibleCells().size(), 3u);
  EXPECT_FALSE(grid_->cellForItemAtIndexPath({0, 5}));
}

TEST_F(CollectionView, SizesAreAskedOfTheDelegateAndFillRowsOfThree) {
  show();
  EXPECT_EQ(server_->sizeRequests, 33);
  const double side = ui::UIScreen::mainScreen()->bounds().size.width / 3.3;
  const auto first = grid_->frameForItemAtIndexPath({0, 0});
  EXPECT_DOUBLE_EQ(first.size.width, side) << "the delegate's size, unrounded";
  EXPECT_DOUBLE_EQ(grid_->frameForItemAtIndexPath({0, 2}).origin.y, first.origin.y);
  EXPECT_GT(grid_->frameForItemAtIndexPath({0, 3}).origin.y, first.origin.y) << "the fourth item opens a row";
  EXPECT_NEAR(grid_->frameForItemAtIndexPath({0, 2}).origin.x + side, grid_->widget()->get_width(), 0.5)
      << "a full row spans the width";

  const auto widget = grid_->cellForItemAtIndexPath({0, 4})->widget();
  EXPECT_NEAR(widget->get_width(), side, 1.0) << "the cell widget is allocated its frame";

  const int before = server_->sizeRequests;
  grid_->collectionViewLayout()->invalidateLayout();
  grid_->layoutIfNeeded();
  EXPECT_EQ(server_->sizeRequests, before + 33) << "an invalidated layout asks every size again";
}

TEST_F(CollectionView, VisibleCellsAreThoseInTheScrolledArea) {
  show();
  const auto visible = grid_->visibleCells();
  EXPECT_GT(visible.size(), 3u);
  EXPECT_LT(visible.size(), 33u) << "a phone-sized window shows part of the grid";
  EXPECT_EQ(visible.front(), grid_->cellForItemAtIndexPath({0, 0}));

  auto adjustment = dynamic_cast<Gtk::ScrolledWindow*>(grid_->widget())->get_vadjustment();
  adjustment->set_value(adjustment->get_upper());
  const auto scrolled = grid_->visibleCells();
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled.back(), grid_->cellForItemAtIndexPath({0, 32}));
  EXPECT_NE(scrolled.front(), grid_->cellForItemAtIndexPath({0, 0}));
}

/// The grid in a window on an X server of the test's own: a window of another test running
/// beside this one on the suite's display could lie over the cell and take the click.
class CollectionViewClicked : public CollectionView {
 protected:
  void SetUp() override {
    // Only a process that has not opened a display yet can move to its own (CTest runs each
    // test in a process of its own; a whole binary run by hand stays on its display).
    if (!gdk_display_get_default()) {
      const auto& display = testsupport::PrivateDisplay::forThisProcess();
      if (display.ok()) setenv("DISPLAY", display.name().c_str(), 1);
    }
    CollectionView::SetUp();
  }

  /// Shows the window and waits until the X server has mapped it and a frame has been drawn:
  /// a click before that finds no window to take it.
  void showAndWaitForFirstFrame() {
    window_->makeKeyAndVisible();
    Gtk::Window* window = window_->gtkWindow();
    int framesDrawn = 0;
    ASSERT_TRUE(turnUntil([&] { return window->get_realized(); }, std::chrono::seconds(20)));
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    const auto handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) {
                                            ++*static_cast<int*>(count);
                                          }),
                                          &framesDrawn);
    window->queue_draw();
    const bool drawn = turnUntil(
        [&] {
          return window->get_surface()->get_mapped() && framesDrawn > 0 && grid_->visibleCells().size() > 4 &&
                 grid_->cellForItemAtIndexPath({0, 4})->widget()->get_width() > 0;
        },
        std::chrono::seconds(20));
    g_signal_handler_disconnect(clock, handler);
    ASSERT_TRUE(drawn) << "the window was never mapped and drawn";
  }
};

// A real pointer click: xdotool moves the X pointer of the Xvfb display onto a cell and presses
// and releases the button there; GTK sees it as any user's click.
TEST_F(CollectionViewClicked, PointerClickOnACellReachesDidSelect) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  if (!isX11Display(Gdk::Display::get_default()->gobj())) GTEST_SKIP() << "needs an X11 display";
  showAndWaitForFirstFrame();
  const auto cell = grid_->cellForItemAtIndexPath({0, 4});
  Gtk::Window* window = window_->gtkWindow();
  double x = 0, y = 0;
  ASSERT_TRUE(cell->widget()->translate_coordinates(*window, cell->widget()->get_width() / 2.0,
                                                    cell->widget()->get_height() / 2.0, x, y));
  double dx = 0, dy = 0;
  window->get_surface_transform(dx, dy);
  const auto xid = x11WindowOf(window->get_surface()->gobj());
  std::ostringstream command;
  command << "xdotool mousemove --window " << xid << ' ' << static_cast<int>(x + dx) << ' '
          << static_cast<int>(y + dy) << " click 1";
  ASSERT_EQ(std::system(command.str().c_str()), 0) << command.str();
  ASSERT_TRUE(turnUntil([&] { return !server_->selected.empty(); }, std::chrono::seconds(20)))
      << "no selection after " << command.str();
  EXPECT_EQ(server_->selected, std::vector<foundation::NSInteger>{4});
}

TEST_F(CollectionView, NoDataSourceShowsNothingAndAskedCellsAreNone) {
  grid_->setDataSource(std::weak_ptr<ui::UICollectionViewDataSource>());
  EXPECT_EQ(grid_->numberOfSections(), 0);
  EXPECT_TRUE(grid_->visibleCells().empty());
  EXPECT_FALSE(grid_->cellForItemAtIndexPath({0, 0}));
}

struct FlowCase {
  const char* what;
  std::vector<std::vector<ui::CGSize>> sections;
  double width;
  std::vector<ui::CGPoint> origins;
  double height;
};

void PrintTo(const FlowCase& c, std::ostream* out) { *out << c.what; }

class FlowLayout : public testing::TestWithParam<FlowCase> {};

TEST_P(FlowLayout, PlacesItemsInRows) {
  const auto& c = GetParam();
  ui::UICollectionViewFlowLayout layout;
  layout.minimumInteritemSpacing = 10;
  layout.minimumLineSpacing = 5;
  layout.sectionInset = {2, 4, 3, 4};
  const auto result = layout.layoutItems(c.sections, c.width);
  ASSERT_EQ(result.frames.size(), c.origins.size()) << c.what;
  for (std::size_t i = 0; i < c.origins.size(); ++i) {
    EXPECT_DOUBLE_EQ(result.frames[i].origin.x, c.origins[i].x) << c.what << ", item " << i;
    EXPECT_DOUBLE_EQ(result.frames[i].origin.y, c.origins[i].y) << c.what << ", item " << i;
  }
  EXPECT_DOUBLE_EQ(result.contentHeight, c.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowLayout,
    testing::Values(
        // 108 wide inside the insets: two 40s and a 10 gap fit (90), a third does not.
        FlowCase{"a full row spreads, the last keeps the least gap",
                 {{{40, 40}, {40, 40}, {40, 40}}},
                 116,
                 {{4, 2}, {72, 2}, {4, 47}},
                 90},
        FlowCase{"items of a row are centred on its tallest",
                 {{{40, 20}, {40, 40}, {40, 40}}},
                 116,
                 {{4, 12}, {72, 2}, {4, 47}},
                 90},
        FlowCase{"an item wider than the view gets a row of its own",
                 {{{200, 10}, {10, 10}}},
                 116,
                 {{4, 2}, {4, 17}},
                 30},
        FlowCase{"each section starts a new row below its insets",
                 {{{40, 40}}, {{40, 40}}},
                 116,
                 {{4, 2}, {4, 47}},
                 90},
        FlowCase{"no items leaves only the insets", {{}}, 116, {}, 5}),
    [](const testing::TestParamInfo<FlowCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// What a screen reader is told of each cell, read back through GTK's accessibility API: a button
// named after its item, pressed while its picture view shows the item's marking picture.
TEST_F(CollectionView, CellsAreNamedButtonsPressedWhileTheyShowTheirMarkingPicture) {
  TemporaryBundle bundle;
  const auto pixels = Glib::Bytes::create(std::string(4 * 4 * 4, '\x7f').data(), 4 * 4 * 4);
  const auto texture = Gdk::MemoryTexture::create(4, 4, Gdk::MemoryTexture::Format::R8G8B8A8, pixels, 16);
  for (const char* name : {"plain", "mark7", "mark8"}) texture->save_to_png((bundle.path() / (std::string(name) + ".png")).string());
  grid_->registerCellFactory("cell", [] {
    auto cell = makeCell();
    cell->setAccessibilityLabel("Item {item} of {item}");
    cell->setAccessibilityPressedPicture("mark{item}");
    return cell;
  });
  long marked = 7;
  server_->configure = [&](ui::UICollectionViewCell& cell, const ui::NSIndexPath& indexPath) {
    const auto picture = std::dynamic_pointer_cast<ui::UIImageView>(cell.viewWithTag(1));
    // Item 8 shows item 7's marking picture: a picture marks only its own item.
    const bool marks = indexPath.item == marked || (marked == 7 && indexPath.item == 8);
    picture->setImage(ui::UIImage::imageNamed(marks ? "mark7" : "plain"));
  };
  grid_->reloadData();
  const auto check = [&](long item, const char* label, bool pressed) {
    SCOPED_TRACE(item);
    auto* accessible = GTK_ACCESSIBLE(grid_->cellForItemAtIndexPath({0, item})->widget()->gobj());
    EXPECT_EQ(gtk_accessible_get_accessible_role(accessible), GTK_ACCESSIBLE_ROLE_BUTTON);
    char* fault = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, label);
    EXPECT_EQ(fault, nullptr) << fault;
    g_free(fault);
    fault = gtk_test_accessible_check_state(accessible, GTK_ACCESSIBLE_STATE_PRESSED,
                                            pressed ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE);
    EXPECT_EQ(fault, nullptr) << fault;
    g_free(fault);
  };
  check(0, "Item 0 of 0", false);
  check(7, "Item 7 of 7", true);
  check(8, "Item 8 of 8", false);
  check(32, "Item 32 of 32", false);

  // The state follows the pictures at the next reload, on the same reused cells.
  marked = -1;
  grid_->reloadData();
  check(7, "Item 7 of 7", false);
}
