#pragma once
// A push button; a click sends its touch-up-inside actions.
#include <string>

#include "UIControl.h"

namespace Gtk { class Button; }

namespace ui {

class UIButton : public UIControl {
 public:
  /// A button with a title (a new Gtk::Button when none is given).
  explicit UIButton(Gtk::Button* button = nullptr);
  ~UIButton() override;

  /// The button's title.
  std::string title() const;
  /// Replaces the title.
  void setTitle(const std::string& title);

 private:
  Gtk::Button* button_;
  unsigned long clickedHandler_ = 0;
};

}  // namespace ui
