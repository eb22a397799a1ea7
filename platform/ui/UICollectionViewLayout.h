#pragma once
// How a collection view places its cells: rows that wrap, as a flow of text does.
#include <memory>
#include <vector>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace ui {

class UICollectionView;

class UICollectionViewLayout : public foundation::NSObject {
 public:
  /// The cells' positions are recomputed (and their sizes asked again) before the next drawing.
  void invalidateLayout();
  /// How many times the layout was invalidated.
  unsigned invalidationCount() const { return invalidations_; }
  /// The collection view this layout places cells for, or none.
  std::shared_ptr<UICollectionView> collectionView() const { return collectionView_.lock(); }
  /// Platform bookkeeping: set by the collection view.
  void setCollectionView(std::weak_ptr<UICollectionView> collectionView) { collectionView_ = std::move(collectionView); }

 private:
  std::weak_ptr<UICollectionView> collectionView_;
  unsigned invalidations_ = 0;
};

/// Where every item goes, for one width.
struct UICollectionViewFlowResult {
  std::vector<CGRect> frames;
  CGFloat contentHeight = 0;
};

class UICollectionViewFlowLayout : public UICollectionViewLayout {
 public:
  /// The size of items whose delegate does not size them.
  CGSize itemSize{50, 50};
  /// Space between rows, and least space between items of one row.
  CGFloat minimumLineSpacing = 10;
  CGFloat minimumInteritemSpacing = 10;
  /// Space around each section.
  UIEdgeInsets sectionInset;

  /// Places items of the given sizes (per section) in rows for a view of the given width. Full
  /// rows spread their items over the width; the last row of a section keeps the least spacing.
  UICollectionViewFlowResult layoutItems(const std::vector<std::vector<CGSize>>& sections, CGFloat width) const;
};

}  // namespace ui
