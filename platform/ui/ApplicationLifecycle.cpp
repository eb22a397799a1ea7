/*
 * Watches the main window's GTK signals, and its surface state once it is realized, and turns them
 * into application delegate callbacks. active_ and background_ hold the last reported state, so a
 * callback fires only on a change. The handlers receive this as a raw pointer, so the destructor
 * disconnects every one of them. The watched surface is referenced while its handler is connected.
 */
#include "ApplicationLifecycle.h"

#include <gtkmm/window.h>

#include "UIApplication.h"
#include "UIWindow.h"

namespace ui {

ApplicationLifecycle::ApplicationLifecycle(std::shared_ptr<UIApplication> application, std::shared_ptr<UIWindow> window)
    : application_(std::move(application)), window_(std::move(window)) {
  GtkWindow* gtkWindow = window_->gtkWindow()->gobj();
  // The unary plus turns each capture-less lambda into a function pointer; the swapped connection
  // passes this as its first argument.
  activeHandler_ = g_signal_connect_swapped(gtkWindow, "notify::is-active", G_CALLBACK(+[](ApplicationLifecycle* self) {
                                              self->updateActive();
                                            }),
                                            this);
  visibleHandler_ = g_signal_connect_swapped(gtkWindow, "notify::visible", G_CALLBACK(+[](ApplicationLifecycle* self) {
                                               self->updateBackground();
                                             }),
                                             this);
  // Closing the main window quits the application, as the last window closing does elsewhere.
  closeHandler_ = g_signal_connect_swapped(gtkWindow, "close-request", G_CALLBACK(+[](ApplicationLifecycle* self) -> gboolean {
                                             self->application_->terminate();
                                             // TRUE stops GTK's default close, so the window stays
                                             // and terminate() decides how the run ends.
                                             return TRUE;
                                           }),
                                           this);
  realizeHandler_ = g_signal_connect_swapped(gtkWindow, "realize", G_CALLBACK(+[](ApplicationLifecycle* self) {
                                               self->watchSurface();
                                             }),
                                             this);
  // A window realized before construction will not emit realize again, so its surface is picked up
  // now.
  if (gtk_widget_get_realized(GTK_WIDGET(gtkWindow))) watchSurface();
}

ApplicationLifecycle::~ApplicationLifecycle() {
  GtkWindow* gtkWindow = window_->gtkWindow()->gobj();
  // window_ keeps the window alive until here, so the disconnects target a live object.
  for (const auto handler : {activeHandler_, visibleHandler_, closeHandler_, realizeHandler_}) {
    g_signal_handler_disconnect(gtkWindow, handler);
  }
  if (surface_) {
    g_signal_handler_disconnect(surface_, surfaceHandler_);
    g_object_unref(surface_);
  }
}

void ApplicationLifecycle::watchSurface() {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_->gtkWindow()->gobj()));
  // Skips a missing surface, the one already watched, and non-toplevel surfaces, which have no
  // minimised state.
  if (!surface || surface == surface_ || !GDK_IS_TOPLEVEL(surface)) return;
  if (surface_) {
    g_signal_handler_disconnect(surface_, surfaceHandler_);
    g_object_unref(surface_);
  }
  surface_ = g_object_ref(surface);
  surfaceHandler_ = g_signal_connect_swapped(surface, "notify::state", G_CALLBACK(+[](ApplicationLifecycle* self) {
                                               self->updateBackground();
                                             }),
                                             this);
}

void ApplicationLifecycle::updateActive() {
  // active_ starts false, so the first focus sends become-active, and a window that is never
  // focused sends nothing.
  const bool active = window_->gtkWindow()->is_active();
  if (active == active_) return;
  active_ = active;
  // With no delegate the state still moves on, so a later delegate hears only later changes.
  if (const auto delegate = application_->delegate()) {
    if (active) {
      delegate->applicationDidBecomeActive(*application_);
    } else {
      delegate->applicationWillResignActive(*application_);
    }
  }
}

void ApplicationLifecycle::updateBackground() {
  bool minimised = false;
  if (surface_) {
    minimised = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface_)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  }
  // Hidden or minimised counts as background: a visible but minimised window sends
  // enter-background, and restoring it sends enter-foreground.
  const bool background = !window_->gtkWindow()->get_visible() || minimised;
  // After termination nothing more is sent and background_ stays as it was.
  if (background == background_ || application_->hasTerminated()) return;
  background_ = background;
  if (const auto delegate = application_->delegate()) {
    if (background) {
      delegate->applicationDidEnterBackground(*application_);
    } else {
      delegate->applicationWillEnterForeground(*application_);
    }
  }
}

}  // namespace ui
