#pragma once
// A collection view of 33 cells in a shown window, served by a recording data source and
// delegate: the ground the grid's tests stand on.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "ui/UICollectionView.h"
#include "ui/UIImageView.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace uitest {

/// Serves `items` cells from the "cell" prototype, sizes them as a third of the screen less a
/// little, and records what it is asked and told.
class GridServer : public ui::UICollectionViewDataSource, public ui::UICollectionViewDelegateFlowLayout {
 public:
  foundation::NSInteger collectionViewNumberOfItemsInSection(ui::UICollectionView&, foundation::NSInteger) override {
    return items;
  }
  std::shared_ptr<ui::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::UICollectionView& view, const ui::NSIndexPath& indexPath) override {
    ++cellRequests;
    auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", indexPath);
    if (configure) configure(*cell, indexPath);
    return cell;
  }
  ui::CGSize collectionViewLayoutSizeForItemAtIndexPath(ui::UICollectionView&, ui::UICollectionViewLayout&,
                                                        const ui::NSIndexPath&) override {
    ++sizeRequests;
    const double side = ui::UIScreen::mainScreen()->bounds().size.width / 3.3;
    return {side, side};
  }
  void collectionViewDidSelectItemAtIndexPath(ui::UICollectionView&, const ui::NSIndexPath& indexPath) override {
    selected.push_back(indexPath.row());
  }

  foundation::NSInteger items = 33;
  int cellRequests = 0;
  int sizeRequests = 0;
  std::vector<foundation::NSInteger> selected;
  std::function<void(ui::UICollectionViewCell&, const ui::NSIndexPath&)> configure;
};

/// A cell whose picture view (tag 1) is two views down.
inline std::shared_ptr<ui::UICollectionViewCell> makeCell() {
  auto cell = std::make_shared<ui::UICollectionViewCell>();
  auto inner = std::make_shared<ui::UIView>();
  cell->addSubview(inner);
  auto picture = std::make_shared<ui::UIImageView>();
  picture->setTag(1);
  inner->addSubview(picture);
  return cell;
}

/// The grid, served by a GridServer, on a screen of its own in a window (shown by show()).
class GridWindow : public testing::Test {
 protected:
  void SetUp() override {
    UITEST_REQUIRE_DISPLAY();
    screen_ = std::make_shared<ui::UIViewController>(std::nullopt, nullptr);
    grid_ = ui::UICollectionView::create();
    grid_->registerCellFactory("cell", makeCell);
    screen_->view()->addSubview(grid_);
    server_ = std::make_shared<GridServer>();
    grid_->setDelegate(server_);
    grid_->setDataSource(server_);
    window_ = std::make_shared<ui::UIWindow>();
    window_->setRootViewController(screen_);
  }
  void TearDown() override { ui::UIApplication::sharedApplication()->setKeyWindow(nullptr); }

  /// Shows the window and waits until the grid has its full width.
  void show() {
    window_->makeKeyAndVisible();
    ASSERT_TRUE(turnUntil([&] { return grid_->widget()->get_width() > 0 && grid_->visibleCells().size() > 0; }));
    turnFor(std::chrono::milliseconds(100));
  }

  std::shared_ptr<ui::UIViewController> screen_;
  std::shared_ptr<ui::UICollectionView> grid_;
  std::shared_ptr<GridServer> server_;
  std::shared_ptr<ui::UIWindow> window_;
};

}  // namespace uitest
