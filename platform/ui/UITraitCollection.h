#pragma once
// The size classes of the display a screen is shown on.
#include <memory>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace ui {

class UITraitCollection : public foundation::NSObject {
 public:
  /// Width (and height) at and above which a size class is regular; below it, compact.
  static constexpr CGFloat kRegularThreshold = 600;

  /// The traits of a display of the given size.
  static std::shared_ptr<UITraitCollection> traitCollectionForSize(CGSize size);
  /// The traits of the main screen as it is now.
  static std::shared_ptr<UITraitCollection> current();

  UITraitCollection(UIUserInterfaceSizeClass horizontal, UIUserInterfaceSizeClass vertical)
      : horizontal_(horizontal), vertical_(vertical) {}

  /// Compact below 600 points wide, regular from 600.
  UIUserInterfaceSizeClass horizontalSizeClass() const { return horizontal_; }
  /// Compact below 600 points high, regular from 600.
  UIUserInterfaceSizeClass verticalSizeClass() const { return vertical_; }
  /// Whether both size classes are the same as the other's.
  bool isEqual(const UITraitCollection& other) const {
    return horizontal_ == other.horizontal_ && vertical_ == other.vertical_;
  }

 private:
  UIUserInterfaceSizeClass horizontal_;
  UIUserInterfaceSizeClass vertical_;
};

}  // namespace ui
