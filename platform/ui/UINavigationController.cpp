/*
 * Keeps a stack of view controllers whose views are children of a Gtk::Stack below a navigation
 * bar. Push and pop change the stack first, and once the view is loaded, showTop brings the top
 * widget forward and refreshes the bar. Widgets of popped screens are removed once no transition
 * is running. While onScreen_ is set, appearance calls wrap each switch in will/did pairs. Every
 * screen on the stack has this controller as its navigation controller, and loses it when popped
 * or when this controller is destroyed.
 */
#include "UINavigationController.h"

#include <gtkmm/button.h>
#include <gtkmm/root.h>
#include <gtkmm/stack.h>
#include <gtkmm/widget.h>

#include <algorithm>

#include "UIView.h"

namespace ui {

std::shared_ptr<UINavigationController> UINavigationController::initWithRootViewController(
    std::shared_ptr<UIViewController> root) {
  auto navigation = std::make_shared<UINavigationController>();
  if (root) {
    // The root gets its navigation controller as it enters the stack, as a pushed screen does.
    root->setNavigationController(navigation);
    navigation->stack_.push_back(std::move(root));
  }
  return navigation;
}

UINavigationController::UINavigationController() : UIViewController(std::nullopt, nullptr) {}

UINavigationController::~UINavigationController() {
  // screens_ is set only in viewDidLoad, so a controller whose view never loaded has no handler to
  // disconnect.
  if (screens_) g_signal_handler_disconnect(screens_->gobj(), transitionHandler_);
  for (const auto& controller : stack_) controller->setNavigationController({});
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
  // view() is called to load the view if needed; viewDidLoad creates bar_, which is null until
  // then.
  view();
  return bar_;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

void UINavigationController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::weak_ptr<NSObject> weak = weak_from_this();
  // The back callback holds only a weak pointer, so the bar does not keep this controller alive. A
  // click after the controller is gone does nothing.
  bar_ = std::make_shared<UINavigationBar>([weak] {
    if (const auto self = std::static_pointer_cast<UINavigationController>(weak.lock())) {
      self->popViewControllerAnimated(true);
    }
  });
  view()->addSubview(bar_);

  auto screens = std::make_shared<UIView>(Gtk::make_managed<Gtk::Stack>());
  screens_ = static_cast<Gtk::Stack*>(screens->widget());
  screens_->set_hexpand(true);
  screens_->set_vexpand(true);
  // GtkStack takes its transition duration in milliseconds.
  screens_->set_transition_duration(200);
  // A plain GLib handler, disconnected in the destructor: the widget may outlive this controller.
  transitionHandler_ = g_signal_connect(screens_->gobj(), "notify::transition-running",
                                        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                                          auto* self = static_cast<UINavigationController*>(data);
                                          // When a slide ends, widgets of screens already popped
                                          // are removed; during the slide they stay, so the
                                          // outgoing screen can still be drawn.
                                          if (!self->screens_->get_transition_running()) self->removeStaleChildren();
                                        }),
                                        this);
  view()->addSubview(screens);
  // The first screen shows without a slide, including any screens pushed before the view loaded.
  showTop(false);
}

void UINavigationController::pushViewControllerAnimated(std::shared_ptr<UIViewController> controller, bool animated) {
  // A null controller or one already on the stack is ignored, so no screen is ever stacked twice.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  const auto previous = topViewController();
  controller->setNavigationController(std::static_pointer_cast<UINavigationController>(shared_from_this()));
  stack_.push_back(controller);
  // Before the view loads, a push only records the screen; viewDidLoad's showTop shows whatever is
  // on top then.
  if (!isViewLoaded()) return;
  // Loads the new screen's view so its widget exists when showTop adds it.
  controller->view();
  Gtk::Widget* focus = nullptr;
  if (auto* root = view()->widget()->get_root()) focus = root->get_focus();
  // Focus is tested before the switch, while the previous screen's widget is still the visible
  // child.
  const bool focusInPrevious = focus && previous && previous->isViewLoaded() && focus->is_ancestor(*previous->view()->widget());
  // Will-calls come before the switch and did-calls after it, in the same order pop uses.
  if (onScreen_ && previous) previous->viewWillDisappear(animated);
  if (onScreen_) controller->viewWillAppear(animated);
  showTop(animated);
  // The keyboard's focus leaves with the screen that had it: it goes to the back control, so a
  // keyboard user can always return (a web page keeps Tab for its own links).
  if (focusInPrevious && bar_ && bar_->backButton()->is_drawable()) bar_->backButton()->grab_focus();
  if (onScreen_ && previous) previous->viewDidDisappear(animated);
  if (onScreen_) controller->viewDidAppear(animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  // With fewer than two screens nothing is popped, so the root screen always stays.
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  const auto below = stack_[stack_.size() - 2];
  if (onScreen_) popped->viewWillDisappear(animated);
  if (onScreen_) below->viewWillAppear(animated);
  // Removed before showTop, so the screen below becomes the top it shows; the popped widget stays
  // a child until removeStaleChildren drops it.
  stack_.pop_back();
  if (isViewLoaded()) showTop(animated);
  if (onScreen_) popped->viewDidDisappear(animated);
  if (onScreen_) below->viewDidAppear(animated);
  // The link is cleared last, so the popped screen still sees its navigation controller during its
  // disappearance calls.
  popped->setNavigationController({});
  return popped;
}

void UINavigationController::showTop(bool animated) {
  // Before viewDidLoad there is no Gtk::Stack, so only the stack itself has changed.
  if (!screens_) return;
  const auto top = topViewController();
  if (top) {
    Gtk::Widget* widget = top->view()->widget();
    // A widget is added once; a screen shown again keeps its existing place among the children.
    if (widget->get_parent() != screens_) screens_->add(*widget);
    // With SLIDE_LEFT_RIGHT, GTK picks the direction from child order. A pushed screen's widget is
    // appended last, so push and pop slide opposite ways.
    screens_->set_transition_type(animated ? Gtk::StackTransitionType::SLIDE_LEFT_RIGHT
                                           : Gtk::StackTransitionType::NONE);
    screens_->set_visible_child(*widget);
  }
  // With no transition the stale widgets go at once; otherwise the transition handler removes them
  // when it ends.
  if (!screens_->get_transition_running()) removeStaleChildren();
  refreshNavigationBar();
  setNeedsStatusBarAppearanceUpdate();
}

void UINavigationController::removeStaleChildren() {
  std::vector<Gtk::Widget*> stale;
  for (auto* child = screens_->get_first_child(); child; child = child->get_next_sibling()) {
    // A child stays only while some stacked screen has a loaded view backed by that widget.
    const bool held = std::any_of(stack_.begin(), stack_.end(), [child](const auto& controller) {
      return controller->isViewLoaded() && controller->view()->widget() == child;
    });
    if (!held) stale.push_back(child);
  }
  // Stale children are collected first and removed afterwards, since removing a child during the
  // walk would break the sibling links it follows.
  for (auto* child : stale) screens_->remove(*child);
}

void UINavigationController::refreshNavigationBar() {
  if (!bar_) return;
  const auto top = topViewController();
  // The title is empty when the stack is empty.
  bar_->setTitle(top ? top->title() : std::string());
  // With one screen the back control is hidden; with two or more it shows.
  bar_->setBackButtonVisible(stack_.size() > 1);
}

void UINavigationController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Set before forwarding, so a push made during the top screen's viewWillAppear already sends
  // appearance calls.
  onScreen_ = true;
  if (const auto top = topViewController()) top->viewWillAppear(animated);
}

void UINavigationController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  if (const auto top = topViewController()) top->viewWillDisappear(animated);
  // Cleared after forwarding, so the stack still counts as on screen while the top screen handles
  // viewWillDisappear.
  onScreen_ = false;
}

void UINavigationController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  if (const auto top = topViewController()) top->viewDidAppear(animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  if (const auto top = topViewController()) top->viewDidDisappear(animated);
}

void UINavigationController::didReceiveMemoryWarning() {
  UIViewController::didReceiveMemoryWarning();
  // A copy: a screen's handler may change the stack.
  const auto screens = stack_;
  for (const auto& controller : screens) controller->didReceiveMemoryWarning();
}

void UINavigationController::traitCollectionDidChange(std::shared_ptr<UITraitCollection> previous) {
  UIViewController::traitCollectionDidChange(previous);
  if (const auto top = topViewController()) top->traitCollectionDidChange(previous);
}

UIStatusBarStyle UINavigationController::preferredStatusBarStyle() const {
  const auto top = topViewController();
  // With an empty stack, the base class's style applies.
  return top ? top->preferredStatusBarStyle() : UIViewController::preferredStatusBarStyle();
}

}  // namespace ui
