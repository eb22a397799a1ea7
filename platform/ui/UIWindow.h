#pragma once
// The main window: the status strip on top, the root screen below it, and an optional panel at
// one edge. Its content plays the part of the device's display.
#include <memory>

#include "UIView.h"

namespace Gtk {
class Window;
class Box;
}  // namespace Gtk

namespace ui {

class UIViewController;
class UITraitCollection;
class StatusStrip;
class SizeWatcher;

class UIWindow : public UIView {
 public:
  /// Edges for setEdgePanel.
  static constexpr int kEdgeRight = 0, kEdgeLeft = 1, kEdgeBottom = 2, kEdgeTop = 3;

  /// A hidden, resizable window of the default screen size.
  UIWindow();
  ~UIWindow() override;

  /// The screen that fills the window.
  std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
  /// Puts the screen in the window (its view loads when the window is shown).
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  /// Makes this the application's main window and shows it: the root screen's view loads, then
  /// viewWillAppear, the window appears, then viewDidAppear.
  void makeKeyAndVisible();

  /// Places a panel at an edge over the content (0 right, 1 left, 2 bottom, 3 top); a null panel
  /// removes the one placed. The window holds the panel while it is placed.
  void setEdgePanel(Gtk::Widget* panel, int edge);
  /// The panel placed, or none, and its edge.
  Gtk::Widget* edgePanel() const { return edgePanel_; }
  int edgePanelEdge() const { return edgePanelEdge_; }

  /// Redraws the status strip in the style the root screen prefers.
  void setNeedsStatusBarAppearanceUpdate();
  /// The style the strip is drawn in.
  UIStatusBarStyle statusBarStyle() const;
  /// Shows or hides the strip's activity spinner.
  void setNetworkActivityIndicatorVisible(bool visible);
  bool isNetworkActivityIndicatorShown() const;

  /// The content size: the window's allocated content, or its default size before it has one.
  CGSize contentSize() const;
  /// Resizes the window's content (before or after it is shown).
  void setContentSize(CGSize size);
  /// The size classes last reported to the screens.
  std::shared_ptr<UITraitCollection> traitCollection() const { return traits_; }
  /// Sends didReceiveMemoryWarning to the screens (the system's low-memory warning does this).
  void sendMemoryWarning();

  /// The GTK window (platform code only).
  Gtk::Window* gtkWindow() const { return window_; }

 private:
  /// Compares the size classes with those last reported; on a change, tells the root screen.
  void checkTraits();

  Gtk::Window* window_;
  SizeWatcher* watcher_;
  Gtk::Box* content_;
  std::unique_ptr<StatusStrip> statusStrip_;
  std::shared_ptr<UIViewController> rootViewController_;
  std::shared_ptr<UITraitCollection> traits_;
  Gtk::Widget* edgePanel_ = nullptr;
  int edgePanelEdge_ = kEdgeRight;
  unsigned long memoryHandler_ = 0;
  unsigned long closeHandler_ = 0;
  unsigned traitCheckSource_ = 0;
};

}  // namespace ui
