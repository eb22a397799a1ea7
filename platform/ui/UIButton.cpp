/*
 * Wraps a Gtk::Button, the one passed in or a new managed one, as a UIControl; a raw GLib
 * "clicked" handler turns each click into TouchUpInside actions and is removed when the UIButton
 * is destroyed.
 */
#include "UIButton.h"

#include <gtkmm/button.h>

namespace ui {

// widget() returns the button passed to UIControl, so the cast back to Gtk::Button holds.
UIButton::UIButton(Gtk::Button* button)
    : UIControl(button ? button : Gtk::make_managed<Gtk::Button>()), button_(static_cast<Gtk::Button*>(widget())) {
  // A plain GLib handler, disconnected in the destructor: the widget may outlive this view.
  clickedHandler_ = g_signal_connect(button_->gobj(), "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                                       static_cast<UIButton*>(self)->sendActionsForControlEvents(
                                           UIControlEvents::TouchUpInside);
                                     }),
                                     this);
}

// Without this disconnect a later click would call into a UIButton that no longer exists.
UIButton::~UIButton() { g_signal_handler_disconnect(button_->gobj(), clickedHandler_); }

std::string UIButton::title() const { return button_->get_label(); }

void UIButton::setTitle(const std::string& title) { button_->set_label(title); }

}  // namespace ui
