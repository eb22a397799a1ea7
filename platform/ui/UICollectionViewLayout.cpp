/*
 * Places flow-layout items in rows that wrap. Within each section, items join the current row
 * while they fit the width left between the side insets, with the least spacing between them. A
 * full row spreads the spare width into equal gaps, and the last row of a section keeps the least
 * gap. Each item is centred vertically on the tallest item of its row. Frames come out in section
 * order, then item order, and contentHeight ends below the last section's bottom inset.
 */
#include "UICollectionViewLayout.h"

#include <algorithm>

#include "UICollectionView.h"
#include "UICollectionViewProtocols.h"

namespace ui {

CGSize UICollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView&,
                                                                                      UICollectionViewLayout& layout,
                                                                                      const NSIndexPath&) {
  // A delegate that does not override this gets the flow layout's itemSize, and any other layout
  // gets 50 by 50.
  if (auto* flow = dynamic_cast<UICollectionViewFlowLayout*>(&layout)) return flow->itemSize;
  return {50, 50};
}

void UICollectionViewLayout::invalidateLayout() {
  ++invalidations_;
  if (const auto view = collectionView()) view->layoutWasInvalidated();
}

UICollectionViewFlowResult UICollectionViewFlowLayout::layoutItems(const std::vector<std::vector<CGSize>>& sections,
                                                                   CGFloat width) const {
  UICollectionViewFlowResult result;
  // The width is clamped at zero, so when the view is narrower than its insets every item starts a
  // row of its own.
  const CGFloat available = std::max<CGFloat>(0, width - sectionInset.left - sectionInset.right);
  CGFloat y = 0;
  for (const auto& items : sections) {
    y += sectionInset.top;
    std::size_t rowStart = 0;
    bool anyRow = false;
    // Places items [rowStart, end) as one row at y and moves y below it.
    const auto placeRow = [&](std::size_t end, bool lastRow) {
      CGFloat used = 0, height = 0;
      for (std::size_t i = rowStart; i < end; ++i) {
        used += items[i].width;
        height = std::max(height, items[i].height);
      }
      const std::size_t count = end - rowStart;
      CGFloat gap = minimumInteritemSpacing;
      // For example, with 300 available and three items 80 wide, used is 240 and the gap is
      // max(10, 60 / 2) = 30, so the items start 0, 110 and 220 past the left inset.
      if (!lastRow && count > 1) gap = std::max(minimumInteritemSpacing, (available - used) / (count - 1));
      // Line spacing goes only between rows of one section, and sections are separated by their
      // insets alone.
      if (anyRow) y += minimumLineSpacing;
      CGFloat x = sectionInset.left;
      for (std::size_t i = rowStart; i < end; ++i) {
        result.frames.push_back({{x, y + (height - items[i].height) / 2}, items[i]});
        x += items[i].width + gap;
      }
      y += height;
      anyRow = true;
      rowStart = end;
    };
    CGFloat rowWidth = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The first item of a row is always taken, even when it is wider than the available width.
      const CGFloat needed = (i == rowStart ? 0 : rowWidth + minimumInteritemSpacing) + items[i].width;
      if (i > rowStart && needed > available) {
        placeRow(i, false);
        rowWidth = items[i].width;
      } else {
        rowWidth = needed;
      }
    }
    if (rowStart < items.size()) placeRow(items.size(), true);
    y += sectionInset.bottom;
  }
  result.contentHeight = y;
  return result;
}

}  // namespace ui
