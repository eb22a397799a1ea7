/*
 * Gives the one shared screen. Its bounds follow the key window's content size, falling back to a
 * phone-sized default when there is no key window.
 */
#include "UIScreen.h"

#include "UIApplication.h"
#include "UIWindow.h"

namespace ui {

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
  // Created on the first call and returned by every later call.
  static const auto screen = std::make_shared<UIScreen>();
  return screen;
}

CGRect UIScreen::bounds() const {
  if (const auto window = UIApplication::sharedApplication()->keyWindow()) return {{0, 0}, window->contentSize()};
  return {{0, 0}, kDefaultSize};
}

}  // namespace ui
