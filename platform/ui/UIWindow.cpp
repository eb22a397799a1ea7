/*
 * Builds the main GTK window and turns its size and system events into screen callbacks. The
 * window's child is a SizeWatcher holding an overlay, whose main child is a vertical box with the
 * status strip on top and the root controller's view appended below it; an optional edge panel
 * floats above as an overlay. Each burst of size changes queues a single idle check that
 * recomputes the size classes and, when they differ, calls traitCollectionDidChange on a loaded
 * root. The system's low-memory warning becomes didReceiveMemoryWarning. The idle source and the
 * signal handler both carry a raw this, so the destructor removes them first.
 */
#include "UIWindow.h"

#include <gio/gio.h>
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "SizeWatcher.h"
#include "StatusStrip.h"
#include "UIApplication.h"
#include "UIScreen.h"
#include "UITraitCollection.h"
#include "UIViewController.h"

namespace ui {

namespace {

/// The low-memory warning of the system's memory monitor.
void onLowMemoryWarning(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer window) {
  // The user data is the UIWindow pointer passed to g_signal_connect in the constructor.
  static_cast<UIWindow*>(window)->sendMemoryWarning();
}

}  // namespace

UIWindow::UIWindow()
    : UIView(Gtk::make_managed<Gtk::Overlay>()),
      window_(new Gtk::Window),
      watcher_(Gtk::make_managed<SizeWatcher>()),
      content_(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL)),
      statusStrip_(std::make_unique<StatusStrip>()) {
  window_->set_title("Vantrel");
  window_->set_default_size(static_cast<int>(UIScreen::kDefaultSize.width),
                            static_cast<int>(UIScreen::kDefaultSize.height));
  window_->set_resizable(true);

  // The UIView base was given the overlay in the initializer list, so this cast always matches.
  auto* overlay = static_cast<Gtk::Overlay*>(widget());
  // The strip goes in first, so it stays on top; root views are appended after it.
  content_->append(statusStrip_->widget());
  overlay->set_child(*content_);
  watcher_->setChild(*overlay);
  window_->set_child(*watcher_);
  // Size classes are compared after the layout pass, never in the middle of one.
  watcher_->setSizeChanged([this](int, int) {
    // A check is already queued, and it reads the size when it runs, so any further changes in the
    // same pass need nothing more: three size callbacks in one layout pass lead to one
    // checkTraits.
    if (traitCheckSource_) return;
    traitCheckSource_ = g_idle_add(
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<UIWindow*>(data);
          // The id is cleared before the check, so a size change during it can queue a new one;
          // returning G_SOURCE_REMOVE makes each queued check run once.
          self->traitCheckSource_ = 0;
          self->checkTraits();
          return G_SOURCE_REMOVE;
        },
        this);
  });
  // The starting size classes are recorded here, so the first check only reports a real change and
  // never the initial size.
  traits_ = UITraitCollection::traitCollectionForSize(contentSize());

  // The dup call returns a new reference, which is released once the handler is connected; the
  // handler id is kept so the destructor can disconnect it.
  if (GMemoryMonitor* monitor = g_memory_monitor_dup_default()) {
    memoryHandler_ = g_signal_connect(monitor, "low-memory-warning", G_CALLBACK(onLowMemoryWarning), this);
    g_object_unref(monitor);
  }
}

UIWindow::~UIWindow() {
  if (traitCheckSource_) g_source_remove(traitCheckSource_);
  if (memoryHandler_) {
    if (GMemoryMonitor* monitor = g_memory_monitor_dup_default()) {
      g_signal_handler_disconnect(monitor, memoryHandler_);
      g_object_unref(monitor);
    }
  }
  // The callback captures this, so it is cleared before the GTK window, and the managed widgets it
  // owns, are deleted.
  watcher_->setSizeChanged(nullptr);
  delete window_;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  // The old view is detached only if it was loaded, since calling view() on an unloaded controller
  // would load it just to remove it.
  if (rootViewController_ && rootViewController_->isViewLoaded()) {
    Gtk::Widget* old = rootViewController_->view()->widget();
    if (old->get_parent() == content_) content_->remove(*old);
  }
  rootViewController_ = std::move(controller);
  // A hidden window does not attach the view; makeKeyAndVisible does that later. No appear
  // callbacks are sent from here.
  if (rootViewController_ && window_->get_visible()) {
    Gtk::Widget* widget = rootViewController_->view()->widget();
    widget->set_vexpand(true);
    content_->append(*widget);
    setNeedsStatusBarAppearanceUpdate();
  }
}

void UIWindow::makeKeyAndVisible() {
  UIApplication::sharedApplication()->setKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
  setNetworkActivityIndicatorVisible(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
  traits_ = UITraitCollection::traitCollectionForSize(contentSize());
  // The local copy makes viewDidAppear go to the same controller that got viewWillAppear, even if
  // a callback replaces the root.
  const auto root = rootViewController_;
  if (root) {
    Gtk::Widget* widget = root->view()->widget();
    // The view may already be attached by setRootViewController, and appending it a second time
    // must be avoided.
    if (widget->get_parent() != content_) {
      widget->set_vexpand(true);
      content_->append(*widget);
    }
    root->viewWillAppear(false);
  }
  setNeedsStatusBarAppearanceUpdate();
  window_->present();
  if (root) root->viewDidAppear(false);
}

void UIWindow::setEdgePanel(Gtk::Widget* panel, int edge) {
  auto* overlay = static_cast<Gtk::Overlay*>(widget());
  if (edgePanel_) {
    overlay->remove_overlay(*edgePanel_);
    edgePanel_ = nullptr;
  }
  if (!panel) return;
  // Out-of-range edges fall back to the right, so edge 7 is treated as 0.
  if (edge < kEdgeRight || edge > kEdgeTop) edge = kEdgeRight;
  // A GTK widget has only one parent, so a panel still held elsewhere is detached before being
  // added as an overlay.
  if (auto* parent = panel->get_parent(); parent && parent != overlay) panel->unparent();
  edgePanel_ = panel;
  edgePanelEdge_ = edge;
  // The panel floats over the content, as the screen's other views keep their full width.
  const bool vertical = edge == kEdgeRight || edge == kEdgeLeft;
  // For edge 2 (bottom), halign is CENTER and hexpand is true, so the panel spans the width, while
  // valign END pins it to the bottom.
  panel->set_halign(edge == kEdgeRight ? Gtk::Align::END : edge == kEdgeLeft ? Gtk::Align::START : Gtk::Align::CENTER);
  panel->set_valign(edge == kEdgeBottom ? Gtk::Align::END : edge == kEdgeTop ? Gtk::Align::START : Gtk::Align::CENTER);
  panel->set_hexpand(!vertical);
  panel->set_vexpand(vertical);
  overlay->add_overlay(*panel);
}

void UIWindow::setNeedsStatusBarAppearanceUpdate() {
  statusStrip_->setStyle(rootViewController_ ? rootViewController_->preferredStatusBarStyle()
                                             : UIStatusBarStyle::Default);
}

UIStatusBarStyle UIWindow::statusBarStyle() const { return statusStrip_->style(); }

void UIWindow::setNetworkActivityIndicatorVisible(bool visible) { statusStrip_->setActivityVisible(visible); }

bool UIWindow::isNetworkActivityIndicatorShown() const { return statusStrip_->isActivityVisible(); }

CGSize UIWindow::contentSize() const {
  // The watcher's allocation is used once layout has happened; before that the window's default
  // size is used, and if that is unset, the screen default.
  if (watcher_->allocatedWidth() > 0 && watcher_->allocatedHeight() > 0) {
    return {static_cast<CGFloat>(watcher_->allocatedWidth()), static_cast<CGFloat>(watcher_->allocatedHeight())};
  }
  int width = 0, height = 0;
  window_->get_default_size(width, height);
  if (width <= 0 || height <= 0) return UIScreen::kDefaultSize;
  return {static_cast<CGFloat>(width), static_cast<CGFloat>(height)};
}

void UIWindow::setContentSize(CGSize size) {
  window_->set_default_size(static_cast<int>(size.width), static_cast<int>(size.height));
  // A visible window gets its check through the watcher's size callback; a hidden one is not laid
  // out, so the check runs directly here.
  if (!window_->get_visible()) checkTraits();
}

void UIWindow::sendMemoryWarning() {
  if (rootViewController_) rootViewController_->didReceiveMemoryWarning();
}

void UIWindow::checkTraits() {
  const auto current = UITraitCollection::traitCollectionForSize(contentSize());
  if (traits_ && traits_->isEqual(*current)) return;
  const auto previous = traits_;
  traits_ = current;
  // Only a root whose view is loaded hears of the change; the stored traits still advance, so the
  // change is not reported again later.
  if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->traitCollectionDidChange(previous);
}

}  // namespace ui
