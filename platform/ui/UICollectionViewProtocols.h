#pragma once
// What a collection view asks of its data source and tells its delegates.
#include <memory>

#include "UIKitTypes.h"

namespace ui {

class UICollectionView;
class UICollectionViewCell;
class UICollectionViewLayout;

/// Supplies the sections, items and cells.
class UICollectionViewDataSource {
 public:
  virtual ~UICollectionViewDataSource() = default;
  /// numberOfSectionsInCollectionView: (one when not overridden).
  virtual NSInteger numberOfSectionsInCollectionView(UICollectionView& /*collectionView*/) { return 1; }
  /// collectionView:numberOfItemsInSection:
  virtual NSInteger collectionViewNumberOfItemsInSection(UICollectionView& collectionView, NSInteger section) = 0;
  /// collectionView:cellForItemAtIndexPath: a configured cell, normally a dequeued one.
  virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(
      UICollectionView& collectionView, const NSIndexPath& indexPath) = 0;
};

/// Hears about the user's selections.
class UICollectionViewDelegate {
 public:
  virtual ~UICollectionViewDelegate() = default;
  /// collectionView:didSelectItemAtIndexPath: a cell was clicked or tapped.
  virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView& /*collectionView*/,
                                                      const NSIndexPath& /*indexPath*/) {}
};

/// A delegate that also sizes the items of a flow layout.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
 public:
  /// collectionView:layout:sizeForItemAtIndexPath: (the layout's itemSize when not overridden).
  virtual CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView& collectionView,
                                                            UICollectionViewLayout& layout,
                                                            const NSIndexPath& indexPath);
};

}  // namespace ui
