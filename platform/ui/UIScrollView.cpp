#include "UIScrollView.h"

#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

namespace ui {

UIScrollView::UIScrollView() : UIView(Gtk::make_managed<Gtk::ScrolledWindow>()) {}

UIScrollView::UIScrollView(Gtk::Widget* widget) : UIView(widget) {}

Gtk::ScrolledWindow* UIScrollView::scrolledWindow() const { return dynamic_cast<Gtk::ScrolledWindow*>(widget()); }

void UIScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  blockScrollingWhileDisabled();
  scrollSettingsChanged();
}

void UIScrollView::setShowsHorizontalScrollIndicator(bool shows) {
  showsHorizontalScrollIndicator_ = shows;
  blockScrollingWhileDisabled();
  scrollSettingsChanged();
}

void UIScrollView::setShowsVerticalScrollIndicator(bool shows) {
  showsVerticalScrollIndicator_ = shows;
  blockScrollingWhileDisabled();
  scrollSettingsChanged();
}

void UIScrollView::blockScrollingWhileDisabled() {
  if (scrollBlocker_ || !widget()) return;
  // With scrolling off, wheel and touchpad scrolling stop here, before the scrolled window or a
  // web page behind the widget sees them.
  auto blocker = Gtk::EventControllerScroll::create();
  blocker->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  blocker->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The controller lives with the widget, which may outlive this view.
  std::weak_ptr<foundation::NSObject> weak = weak_from_this();
  blocker->signal_scroll().connect(
      [weak](double, double) {
        const auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
        return self && !self->scrollEnabled_;
      },
      false);
  widget()->add_controller(blocker);
  scrollBlocker_ = true;
}

void UIScrollView::scrollSettingsChanged() {
  auto* scrolled = scrolledWindow();
  if (!scrolled) return;
  // A hidden indicator still lets the content scroll (EXTERNAL keeps it scrollable without a bar).
  const auto policy = [](bool shows) { return shows ? Gtk::PolicyType::AUTOMATIC : Gtk::PolicyType::EXTERNAL; };
  scrolled->set_policy(policy(showsHorizontalScrollIndicator_), policy(showsVerticalScrollIndicator_));
  scrolled->set_kinetic_scrolling(scrollEnabled_);
}

}  // namespace ui
