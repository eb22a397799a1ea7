/*
 * Builds a centre box with a flat, text-only back button at the start and an ellipsized title in
 * the middle. Clicking the button runs the callback given at construction, and the button starts
 * hidden until the controller shows it.
 */
#include "UINavigationBar.h"

#include <gtkmm/button.h>
#include <gtkmm/centerbox.h>
#include <gtkmm/label.h>

namespace ui {

UINavigationBar::UINavigationBar(std::function<void()> back)
    : UIView(Gtk::make_managed<Gtk::CenterBox>()),
      backButton_(Gtk::make_managed<Gtk::Button>()),
      titleLabel_(Gtk::make_managed<Gtk::Label>()),
      back_(std::move(back)) {
  auto* bar = static_cast<Gtk::CenterBox*>(widget());
  bar->add_css_class("navigation-bar");
  bar->add_css_class("toolbar");

  // Text only: the control must read the same whatever icon theme is installed.
  backButton_->set_label("\u2039 Back");
  backButton_->add_css_class("flat");
  backButton_->set_tooltip_text("Back");
  // Sets the accessible name explicitly, so assistive tools read "Back" rather than the label with
  // its leading sign.
  gtk_accessible_update_property(GTK_ACCESSIBLE(backButton_->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Back", -1);
  backButton_->set_visible(false);
  // A raw GLib handler is used here, with this bar as its data. The destructor disconnects it, so
  // a click after the bar is destroyed cannot reach it.
  clickedHandler_ = g_signal_connect(backButton_->gobj(), "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                                       auto* self = static_cast<UINavigationBar*>(data);
                                       // An empty callback makes a click do nothing.
                                       if (self->back_) self->back_();
                                     }),
                                     this);
  titleLabel_->add_css_class("title");
  // A long title is cut with an ellipsis at its end instead of widening the bar.
  titleLabel_->set_ellipsize(Pango::EllipsizeMode::END);
  bar->set_start_widget(*backButton_);
  bar->set_center_widget(*titleLabel_);
}

// Uses the id saved at connection; backButton_ is the managed button made in the constructor.
UINavigationBar::~UINavigationBar() { g_signal_handler_disconnect(backButton_->gobj(), clickedHandler_); }

void UINavigationBar::setTitle(const std::string& title) { titleLabel_->set_text(title); }

std::string UINavigationBar::title() const { return titleLabel_->get_text(); }

void UINavigationBar::setBackButtonVisible(bool visible) { backButton_->set_visible(visible); }

}  // namespace ui
