#pragma once
// The thin strip at the top of the main window: the time and the network activity spinner.
#include <gtkmm/centerbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "UIKitTypes.h"

namespace ui {

class StatusStrip {
 public:
  StatusStrip();
  ~StatusStrip();
  StatusStrip(const StatusStrip&) = delete;
  StatusStrip& operator=(const StatusStrip&) = delete;

  /// The strip's widget (owned by whoever it is placed in).
  Gtk::Widget& widget() { return *strip_; }
  /// Dark text on a light strip, or light text on a dark one.
  void setStyle(UIStatusBarStyle style);
  UIStatusBarStyle style() const { return style_; }
  /// Shows and spins the activity spinner, or hides it.
  void setActivityVisible(bool visible);
  bool isActivityVisible() const;

 private:
  /// Shows the current time; runs once a minute.
  void updateClock();

  Gtk::CenterBox* strip_;
  Gtk::Spinner* spinner_;
  Gtk::Label* clock_;
  UIStatusBarStyle style_ = UIStatusBarStyle::Default;
  unsigned clockSource_ = 0;
};

}  // namespace ui
