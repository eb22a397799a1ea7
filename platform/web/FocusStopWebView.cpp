#include "FocusStopWebView.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace web {
namespace {

struct VantrelWebView {
  WebKitWebView parent;
  GtkEventController* windowKeys;  // on the window the view is in, while it is in one
  GtkWidget* window;
  GdkEvent* pageKey;  // the last Tab or Shift+Tab the page received (a reference), or none
};

struct VantrelWebViewClass {
  WebKitWebViewClass parent;
};

G_DEFINE_TYPE(VantrelWebView, vantrel_web_view, WEBKIT_TYPE_WEB_VIEW)

VantrelWebView* self(void* view) { return reinterpret_cast<VantrelWebView*>(view); }

/// A Tab or Shift+Tab without Ctrl, Alt or the like (those are GTK's keys, not the page's).
bool isPlainTab(guint keyval, GdkModifierType modifiers) {
  if (keyval != GDK_KEY_Tab && keyval != GDK_KEY_KP_Tab && keyval != GDK_KEY_ISO_Left_Tab) return false;
  return !(modifiers & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK));
}

void forgetPageKey(VantrelWebView* view) {
  if (view->pageKey) gdk_event_unref(view->pageKey);
  view->pageKey = nullptr;
}

// Capture phase on the view: remembers the last plain Tab that goes on to the page; the key
// itself is left to the engine. Other keys leave it remembered: the engine hands unused keys
// back later, a Shift press among them, and only that very Tab event can match it.
gboolean onViewKeyPressed(GtkEventController* controller, guint keyval, guint, GdkModifierType modifiers,
                          gpointer view) {
  GdkEvent* event = gtk_event_controller_get_current_event(controller);
  if (!isPlainTab(keyval, modifiers) || event == self(view)->pageKey) return FALSE;
  forgetPageKey(self(view));
  self(view)->pageKey = gdk_event_ref(event);
  return FALSE;
}

// Capture phase on the window: the page's Tab coming back as unused, after the engine has
// already moved the focus out of the view for it, is dropped.
gboolean onWindowKeyPressed(GtkEventController* controller, guint, guint, GdkModifierType, gpointer view) {
  VantrelWebView* webView = self(view);
  if (!webView->pageKey || gtk_event_controller_get_current_event(controller) != webView->pageKey) return FALSE;
  forgetPageKey(webView);
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  return root && gtk_root_get_focus(root) != GTK_WIDGET(view);
}

// GTK asks the view for the focus while it walks its chain. The page moves the focus among its
// own elements with the keys that reach the engine, so in GTK's chain the view is one stop.
gboolean vantrelWebViewFocus(GtkWidget* widget, GtkDirectionType) {
  if (gtk_widget_is_focus(widget) || gtk_widget_get_focus_child(widget)) return FALSE;
  // The engine's view is not "focusable" in GTK's sense (GTK's own walk would skip it); it takes
  // the focus when asked to grab it.
  if (!gtk_widget_get_can_focus(widget) || !gtk_widget_is_sensitive(widget)) return FALSE;
  return gtk_widget_grab_focus(widget);
}

void vantrelWebViewRoot(GtkWidget* widget) {
  GTK_WIDGET_CLASS(vantrel_web_view_parent_class)->root(widget);
  VantrelWebView* view = self(widget);
  GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(widget));
  if (!window) return;
  view->windowKeys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(view->windowKeys, GTK_PHASE_CAPTURE);
  g_signal_connect(view->windowKeys, "key-pressed", G_CALLBACK(onWindowKeyPressed), view);
  view->window = window;
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(g_object_ref(view->windowKeys)));
}

void vantrelWebViewUnroot(GtkWidget* widget) {
  VantrelWebView* view = self(widget);
  if (view->windowKeys) {
    g_signal_handlers_disconnect_by_data(view->windowKeys, view);
    gtk_widget_remove_controller(view->window, view->windowKeys);
    g_clear_object(&view->windowKeys);
    view->window = nullptr;
  }
  forgetPageKey(view);
  GTK_WIDGET_CLASS(vantrel_web_view_parent_class)->unroot(widget);
}

void vantrelWebViewDispose(GObject* object) {
  forgetPageKey(self(object));
  G_OBJECT_CLASS(vantrel_web_view_parent_class)->dispose(object);
}

void vantrel_web_view_class_init(VantrelWebViewClass* viewClass) {
  GTK_WIDGET_CLASS(viewClass)->focus = vantrelWebViewFocus;
  GTK_WIDGET_CLASS(viewClass)->root = vantrelWebViewRoot;
  GTK_WIDGET_CLASS(viewClass)->unroot = vantrelWebViewUnroot;
  G_OBJECT_CLASS(viewClass)->dispose = vantrelWebViewDispose;
}

void vantrel_web_view_init(VantrelWebView* view) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(onViewKeyPressed), view);
  gtk_widget_add_controller(GTK_WIDGET(view), keys);
}

}  // namespace

WebKitWebView* FocusStopWebView::create() {
  return WEBKIT_WEB_VIEW(g_object_new(vantrel_web_view_get_type(), nullptr));
}

}  // namespace web
