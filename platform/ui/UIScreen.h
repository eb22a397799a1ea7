#pragma once
// The display the application is shown on: on the desktop, the main window's content.
#include <memory>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace ui {

class UIScreen : public foundation::NSObject {
 public:
  /// The content size of a phone-sized window, used before the main window exists.
  static constexpr CGSize kDefaultSize{390, 844};

  /// The one main screen.
  static std::shared_ptr<UIScreen> mainScreen();

  /// The main window's content rectangle in points (origin 0,0); the default size before there
  /// is a main window.
  CGRect bounds() const;
  /// Points to pixels: always 1 on the desktop.
  CGFloat scale() const { return 1.0; }
};

}  // namespace ui
