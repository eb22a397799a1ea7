/*
 * Keeps the process-wide application object: its delegate, the key window held weakly, the network
 * spinner flag and termination. terminate gives the delegate its last callback once, flushes the
 * user defaults and runs the termination handlers before asking GApplication to quit.
 * initializeToolkit starts GTK at most once per process and caches the outcome.
 */
#include "UIApplication.h"

#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <iostream>

#include "UIWindow.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/Termination.h"

namespace ui {

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
  // A function-local static, so it is made on the first call and every caller shares it.
  static const auto application = std::make_shared<UIApplication>();
  return application;
}

void UIApplication::setNetworkActivityIndicatorVisible(bool visible) {
  networkActivityIndicatorVisible_ = visible;
  // The flag is stored even when there is no key window to forward it to.
  if (const auto window = keyWindow()) window->setNetworkActivityIndicatorVisible(visible);
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const { return keyWindow_.lock(); }

void UIApplication::setKeyWindow(std::shared_ptr<UIWindow> window) { keyWindow_ = window; }

void UIApplication::terminate() {
  // Only the first call notifies and saves; every call still asks the main loop to quit.
  if (!terminated_) {
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate(*this);
    // What the delegate set and saved on its way out reaches the disk before the process ends.
    foundation::NSUserDefaults::flushStandardUserDefaults();
    foundation::runTerminationHandlers();
  }
  // Quits the default GApplication when one exists; without one there is no loop to end.
  if (GApplication* application = g_application_get_default()) g_application_quit(application);
}

bool UIApplication::initializeToolkit() {
  // -1 means not tried, 0 failed, 1 succeeded; a failure is cached too, so the message is printed
  // once.
  static int initialized = -1;
  if (initialized < 0) {
    initialized = gtk_init_check() ? 1 : 0;
    if (initialized) {
      // The gtkmm wrappers are set up only after GTK itself has started.
      Gtk::init_gtkmm_internals();
    } else {
      std::cerr << "Vantrel: no display can be opened (set DISPLAY or WAYLAND_DISPLAY, or run under xvfb-run)"
                << std::endl;
    }
  }
  return initialized == 1;
}

}  // namespace ui
