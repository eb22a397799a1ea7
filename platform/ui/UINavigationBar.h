#pragma once
// The bar above a navigation controller's screens: a back control and the top screen's title.
#include <functional>
#include <string>

#include "UIView.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace ui {

class UINavigationBar : public UIView {
 public:
  /// A bar whose back control runs `back` when clicked.
  explicit UINavigationBar(std::function<void()> back);
  ~UINavigationBar() override;

  /// Shows the title in the middle of the bar.
  void setTitle(const std::string& title);
  std::string title() const;
  /// Shows or hides the back control (shown while there is a screen to go back to).
  void setBackButtonVisible(bool visible);
  /// The back control's widget (platform code and tests).
  Gtk::Button* backButton() const { return backButton_; }

 private:
  Gtk::Button* backButton_;
  Gtk::Label* titleLabel_;
  std::function<void()> back_;
  unsigned long clickedHandler_ = 0;
};

}  // namespace ui
