#pragma once
// A view whose content scrolls; the scrolling switches and the indicators it shows.
#include "UIView.h"

namespace Gtk { class ScrolledWindow; }

namespace ui {

class UIScrollView : public UIView {
 public:
  /// A scroll view over a new Gtk::ScrolledWindow.
  UIScrollView();
  /// A scroll view backed by any widget; the settings reach a Gtk::ScrolledWindow directly, and
  /// any other widget through scrollSettingsChanged().
  explicit UIScrollView(Gtk::Widget* widget);

  /// setScrollEnabled: whether the content moves under the user's scrolling.
  void setScrollEnabled(bool enabled);
  bool isScrollEnabled() const { return scrollEnabled_; }
  /// setShowsHorizontalScrollIndicator: whether a horizontal scroll bar may show.
  void setShowsHorizontalScrollIndicator(bool shows);
  bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
  /// setShowsVerticalScrollIndicator: whether a vertical scroll bar may show.
  void setShowsVerticalScrollIndicator(bool shows);
  bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }

 protected:
  /// Applies the three settings to the backing widget; subclasses with another widget override it.
  /// Scroll events are already swallowed while scrolling is off, whatever the widget.
  virtual void scrollSettingsChanged();
  /// The scrolled window behind the view, or none.
  Gtk::ScrolledWindow* scrolledWindow() const;

 private:
  /// Adds, once, the controller that swallows scroll events while scrolling is off.
  void blockScrollingWhileDisabled();

  bool scrollEnabled_ = true;
  bool showsHorizontalScrollIndicator_ = true;
  bool showsVerticalScrollIndicator_ = true;
  bool scrollBlocker_ = false;
};

}  // namespace ui
