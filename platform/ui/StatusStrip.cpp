/*
 * Builds a CenterBox strip with a hidden activity spinner at its start and a clock label in its
 * centre, styled by a CSS provider added to the default display the first time a strip is made.
 * The strip takes its own reference to the box at construction and drops it in the destructor, so
 * the widget lives on even while no parent holds it. A GLib timer refreshes the clock text, and
 * setStyle switches the colours by adding or removing one CSS class.
 */
#include "StatusStrip.h"

#include <gdkmm/display.h>
#include <glibmm/datetime.h>
#include <gtkmm/centerbox.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

namespace ui {

namespace {

/// The strip's look, installed once for the display.
void installStripStyle() {
  // Set only once a display exists, so a strip made while there is no display leaves the style to
  // the next strip that is constructed.
  static bool installed = false;
  const auto display = Gdk::Display::get_default();
  if (installed || !display) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(
      ".status-strip { min-height: 20px; padding: 0 10px; font-size: 11px; font-weight: bold;"
      "  background-color: rgba(246, 246, 246, 0.95); color: #111111; }"
      ".status-strip spinner { color: #111111; min-width: 12px; min-height: 12px; }"
      ".status-strip.light-content { background-color: #101014; color: #f4f4f4; }"
      ".status-strip.light-content spinner { color: #f4f4f4; }");
  // Application priority lets these rules win over the theme's own rules for the same selectors.
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

StatusStrip::StatusStrip()
    : strip_(Gtk::make_managed<Gtk::CenterBox>()),
      spinner_(Gtk::make_managed<Gtk::Spinner>()),
      clock_(Gtk::make_managed<Gtk::Label>()) {
  installStripStyle();
  // A reference of the strip's own, released in the destructor, keeps the box alive across being
  // placed in and taken out of a parent.
  g_object_ref_sink(strip_->gobj());
  strip_->add_css_class("status-strip");
  strip_->set_start_widget(*spinner_);
  strip_->set_center_widget(*clock_);
  // The spinner starts hidden and stopped; setActivityVisible is the only place that shows it.
  spinner_->set_visible(false);
  spinner_->set_tooltip_text("Network activity");
  // Filled at once so the label is not empty until the first timer tick.
  updateClock();
  // Every 20 seconds, so a new minute shows at most 20 seconds late; the source id is kept so the
  // destructor can stop the timer before this object goes.
  clockSource_ = g_timeout_add_seconds(
      20, +[](gpointer data) -> gboolean {
        static_cast<StatusStrip*>(data)->updateClock();
        return G_SOURCE_CONTINUE;
      },
      this);
}

StatusStrip::~StatusStrip() {
  // Removing the source first means the callback, which dereferences this, cannot run once the
  // strip is gone.
  g_source_remove(clockSource_);
  g_object_unref(strip_->gobj());
}

void StatusStrip::setStyle(UIStatusBarStyle style) {
  style_ = style;
  // Only LightContent adds the class; every other style falls back to the dark text on a light
  // strip.
  if (style == UIStatusBarStyle::LightContent) {
    strip_->add_css_class("light-content");
  } else {
    strip_->remove_css_class("light-content");
  }
}

void StatusStrip::setActivityVisible(bool visible) {
  spinner_->set_visible(visible);
  spinner_->set_spinning(visible);
}

// Both must hold, matching setActivityVisible, which always sets the two together.
bool StatusStrip::isActivityVisible() const { return spinner_->get_visible() && spinner_->get_spinning(); }

// Local 24-hour time with minutes, e.g. 09:05.
void StatusStrip::updateClock() { clock_->set_text(Glib::DateTime::create_now_local().format("%H:%M")); }

}  // namespace ui
