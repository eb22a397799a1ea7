#pragma once
// Plain value types of the UI layer.
#include "foundation/NSObject.h"

namespace ui {

using foundation::NSInteger;
using CGFloat = double;

struct CGPoint { CGFloat x = 0, y = 0; };
struct CGSize {
  CGFloat width = 0, height = 0;
  bool operator==(const CGSize&) const = default;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
/// Space kept clear inside a rectangle's edges.
struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
};

/// A cell's position in a grid: section and row (item).
struct NSIndexPath {
  NSInteger section = 0;
  NSInteger item = 0;
  NSInteger row() const { return item; }
  static NSIndexPath indexPathForItemInSection(NSInteger item, NSInteger section) { return {section, item}; }
};

enum class UIUserInterfaceSizeClass : NSInteger { Unspecified = 0, Compact = 1, Regular = 2 };
enum class UIStatusBarStyle : NSInteger { Default = 0, LightContent = 1 };

}  // namespace ui
