#pragma once
// A stack of screens under a navigation bar; the bar's back control pops the top screen.
#include <memory>
#include <vector>

#include "UINavigationBar.h"
#include "UIViewController.h"

namespace Gtk { class Stack; }

namespace ui {

class UINavigationController : public UIViewController {
 public:
  /// initWithRootViewController: a stack holding one screen.
  static std::shared_ptr<UINavigationController> initWithRootViewController(
      std::shared_ptr<UIViewController> root);

  UINavigationController();
  ~UINavigationController() override;

  /// The bar above the screens; its hidden flag shows or hides it at once.
  std::shared_ptr<UINavigationBar> navigationBar();
  /// The screens, bottom first.
  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack_; }
  /// The screen on top, or none.
  std::shared_ptr<UIViewController> topViewController() const;

  /// Puts the screen on top: it disappears/appears with the screen below when on screen.
  void pushViewControllerAnimated(std::shared_ptr<UIViewController> controller, bool animated);
  /// Takes the top screen off (never the last one); returns it, or none.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);

  /// The stack is set up on the controller's view: the bar above, the screens below.
  void viewDidLoad() override;
  /// Appearance and trait changes reach the top screen; memory warnings reach every screen.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void traitCollectionDidChange(std::shared_ptr<UITraitCollection> previous) override;
  /// The top screen's style.
  UIStatusBarStyle preferredStatusBarStyle() const override;

  /// Shows the top screen's title and the back control when there is a screen to go back to.
  void refreshNavigationBar();
  /// Whether the stack is on screen (between viewWillAppear and viewWillDisappear).
  bool isOnScreen() const { return onScreen_; }

 private:
  /// Puts the top screen's widget in front, and drops widgets of screens that were popped.
  void showTop(bool animated);
  void removeStaleChildren();

  std::vector<std::shared_ptr<UIViewController>> stack_;
  std::shared_ptr<UINavigationBar> bar_;
  Gtk::Stack* screens_ = nullptr;
  unsigned long transitionHandler_ = 0;
  bool onScreen_ = false;
};

}  // namespace ui
