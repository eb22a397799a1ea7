#pragma once
// A scrolling grid of cells placed by a flow layout, served by a data source and a delegate.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UICollectionViewCell.h"
#include "UICollectionViewLayout.h"
#include "UICollectionViewProtocols.h"
#include "UIScrollView.h"

typedef struct _GtkEventController GtkEventController;

namespace ui {

class FlowContainer;

class UICollectionView : public UIScrollView {
 public:
  /// Makes a new cell for a reuse identifier (the storyboard registers its prototypes so).
  using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>()>;

  /// initWithFrame:collectionViewLayout: an empty grid with the given (or a new) flow layout.
  static std::shared_ptr<UICollectionView> create(std::shared_ptr<UICollectionViewFlowLayout> layout = nullptr);

  /// Use create(); public for std::make_shared.
  explicit UICollectionView(std::shared_ptr<UICollectionViewFlowLayout> layout);
  ~UICollectionView() override;

  /// The delegate and data source are held weakly; setting either reloads the grid.
  void setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate);
  void setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource);
  std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }

  /// registerClass:forCellWithReuseIdentifier: (or the storyboard's prototype).
  void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
  /// A cell for the identifier: one waiting for reuse (content as it was left), else a new one;
  /// none, with a message on stderr, when nothing is registered under the identifier.
  std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(
      const std::string& reuseIdentifier, const NSIndexPath& indexPath);

  /// Asks the data source for everything again before the next drawing (or the next query).
  void reloadData();
  /// The layout; invalidating it asks the sizes again.
  std::shared_ptr<UICollectionViewFlowLayout> collectionViewLayout() const { return layout_; }

  /// Runs a pending reload and layout now.
  void layoutIfNeeded();
  /// Items of the section as last loaded.
  NSInteger numberOfSections();
  NSInteger numberOfItemsInSection(NSInteger section);
  /// Cells shown in the scrolled area now, in item order.
  std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
  /// The cell shown for the item, or none.
  std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath);
  /// The item a cell shows, if it is one of the grid's cells.
  bool indexPathForCell(const UICollectionViewCell& cell, NSIndexPath* indexPath);
  /// Where the item sits in the grid's content (for the current width).
  CGRect frameForItemAtIndexPath(const NSIndexPath& indexPath);
  /// Tells the delegate the item was selected, as a click on its cell does.
  void sendDidSelectItemAtIndexPath(const NSIndexPath& indexPath);
  /// The item whose cell is the grid's stop in the keyboard focus chain (the first at the start,
  /// then the one last reached with the arrow keys, a click, Enter or Space).
  NSIndexPath focusedItemIndexPath() const { return indexPathForFlat(focusStop_); }

  /// Every grid that exists now (main thread only; the layout probe walks them).
  static std::vector<UICollectionView*>& liveViews();

  /// Platform bookkeeping: the layout was invalidated.
  void layoutWasInvalidated();

 protected:
  /// The grid scrolls vertically only.
  void scrollSettingsChanged() override;

 private:
  /// Asks the data source for the counts and cells, and puts the cells in the container.
  void reloadNow();
  /// Asks the delegate (or the layout) for every item's size.
  void askSizes();
  void scheduleUpdate();
  /// The width the layout uses now.
  int layoutWidth() const;
  const UICollectionViewFlowResult& flowForWidth(int width);
  NSInteger flatIndex(const NSIndexPath& indexPath) const;
  NSIndexPath indexPathForFlat(std::size_t flat) const;
  /// Arms the cell's widget so a click on it selects its item.
  void armClicks(UICollectionViewCell& cell);
  /// The position of the cell with the widget among the cells shown, or -1.
  NSInteger flatIndexOfWidget(const Gtk::Widget* widget) const;
  /// Selects the item at the position, the one way both a click and a key take.
  void selectFlat(std::size_t flat);
  /// Keys on a focused cell: arrows move by the layout, Enter and Space select; true when used.
  bool keyPressed(unsigned keyval, unsigned state);
  /// The position the arrow key leads to from `flat` (left, right, up, down), or -1 at an edge.
  NSInteger neighbourOf(std::size_t flat, unsigned keyval);
  /// Makes the cell at the position the one cell the focus chain stops at.
  void setFocusStop(std::size_t flat);

  std::shared_ptr<UICollectionViewFlowLayout> layout_;
  FlowContainer* container_;
  std::weak_ptr<UICollectionViewDelegate> delegate_;
  std::weak_ptr<UICollectionViewDataSource> dataSource_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::deque<std::shared_ptr<UICollectionViewCell>>> reuseQueues_;
  std::vector<NSInteger> itemCounts_;
  std::vector<std::shared_ptr<UICollectionViewCell>> cells_;
  std::vector<std::vector<CGSize>> sizes_;
  UICollectionViewFlowResult flow_;
  int flowWidth_ = -1;
  int sizesWidth_ = -1;
  bool needsReload_ = false;
  bool needsSizes_ = false;
  bool reloading_ = false;
  unsigned updateSource_ = 0;
  std::size_t focusStop_ = 0;
  unsigned long keyHandler_ = 0;
  GtkEventController* keyController_ = nullptr;
};

}  // namespace ui
