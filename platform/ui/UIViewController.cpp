/*
 * Implements a screen controller's lazy root-view loading, storyboard segues and its links to the
 * storyboard, navigation controller and key window. The root view is built on the first call to
 * view(), either by the storyboard scene the controller came from or as a plain expanding UIView,
 * and viewDidLoad follows. The storyboard and scene identifier come from the coder constructor or
 * setStoryboard, and a segue needs both. The navigation controller is held weakly and is set by
 * whoever pushes the controller; segues and setTitle both depend on it.
 */
#include "UIViewController.h"

#include <gtkmm/widget.h>

#include <iostream>

#include "UIApplication.h"
#include "UINavigationController.h"
#include "UIStoryboard.h"
#include "UIStoryboardSegue.h"
#include "UITraitCollection.h"
#include "UIView.h"
#include "UIWindow.h"

namespace ui {

UIViewController::UIViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle)
    : nibName_(std::move(nibName)), nibBundle_(std::move(bundle)) {}

UIViewController::UIViewController(const NSCoder& coder)
    : storyboard_(coder.storyboard()), sceneIdentifier_(coder.sceneIdentifier()) {}

UIViewController::~UIViewController() = default;

std::shared_ptr<UIView> UIViewController::view() {
  // A call made while a load is already running returns whatever view_ holds so far, which is null
  // until something sets it, instead of starting a second load.
  if (view_ || loadingView_) return view_;
  loadingView_ = true;
  if (storyboard_) {
    foundation::NSErrorPtr error;
    // A failed storyboard load is handed to UIStoryboard::failAndExit with the error the
    // storyboard reported.
    if (!storyboard_->loadViewOfController(*this, &error)) UIStoryboard::failAndExit(error);
  } else {
    auto view = std::make_shared<UIView>();
    // Expanding in both directions lets the default view fill the window's content box.
    view->widget()->set_hexpand(true);
    view->widget()->set_vexpand(true);
    view_ = std::move(view);
  }
  loadingView_ = false;
  viewDidLoad();
  return view_;
}

bool UIViewController::isViewLoaded() const { return static_cast<bool>(view_); }

std::shared_ptr<UITraitCollection> UIViewController::traitCollection() const { return UITraitCollection::current(); }

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  return navigationController_.lock();
}

void UIViewController::performSegueWithIdentifierSender(const std::string& identifier,
                                                        std::shared_ptr<foundation::NSObject> sender) {
  // Segue destinations are looked up by scene, so a controller made in code has nothing to look
  // them up in.
  if (!storyboard_) {
    std::cerr << "Vantrel: " << className() << " was not made from a storyboard; segue \"" << identifier
              << "\" cannot be performed" << std::endl;
    return;
  }
  foundation::NSErrorPtr error;
  auto destination = storyboard_->instantiateSegueDestination(sceneIdentifier_, identifier, &error);
  if (!destination) {
    std::cerr << "Vantrel: segue \"" << identifier << "\" cannot be performed: "
              << (error ? error->localizedDescription() : std::string("unknown error")) << std::endl;
    return;
  }
  // The destination is already built at this point; when there is no navigation controller it is
  // simply dropped.
  const auto navigation = navigationController();
  if (!navigation) {
    std::cerr << "Vantrel: segue \"" << identifier << "\" pushes a screen, but " << className()
              << " is not in a navigation controller" << std::endl;
    return;
  }
  // shared_from_this needs this controller to be owned by a shared_ptr already.
  const auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  // prepareForSegue runs before the push, so the source can configure the destination before it
  // loads or appears.
  prepareForSegueSender(std::make_shared<UIStoryboardSegue>(identifier, self, destination), sender);
  // The sender is stored as a weak reference, so the destination never keeps it alive.
  destination->setLastSegueSender(sender);
  navigation->pushViewControllerAnimated(destination, true);
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
  if (const auto window = UIApplication::sharedApplication()->keyWindow()) window->setNeedsStatusBarAppearanceUpdate();
}

void UIViewController::setTitle(std::string title) {
  title_ = std::move(title);
  // Refreshing the bar right away makes a new title show at once when this screen is in a
  // navigation stack.
  if (const auto navigation = navigationController()) navigation->refreshNavigationBar();
}

void UIViewController::setStoryboard(std::shared_ptr<UIStoryboard> storyboard, std::string sceneIdentifier) {
  storyboard_ = std::move(storyboard);
  sceneIdentifier_ = std::move(sceneIdentifier);
}

void UIViewController::setNavigationController(std::weak_ptr<UINavigationController> navigationController) {
  navigationController_ = std::move(navigationController);
}

void UIViewController::setView(std::shared_ptr<UIView> view) { view_ = std::move(view); }

}  // namespace ui
