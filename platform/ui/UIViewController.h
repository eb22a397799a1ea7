#pragma once
// Screens: a root view, its life cycle, outlets and actions bound by name from the storyboard.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "UIKitTypes.h"
#include "UIResponder.h"
#include "foundation/ClassRegistry.h"
#include "foundation/NSBundle.h"

namespace ui {

class UIView;
class UINavigationController;
class UITraitCollection;
class UIStoryboard;
class UIStoryboardSegue;

/// What the storyboard hands to initWithCoder: its scene, so the base can find its view.
class NSCoder {
 public:
  virtual ~NSCoder() = default;
  virtual std::string sceneIdentifier() const = 0;
  /// The storyboard the scene belongs to, or none (a coder made by hand).
  virtual std::shared_ptr<UIStoryboard> storyboard() const { return nullptr; }
};

/// Sets one outlet; false when the object is of the wrong type.
using OutletSetter = std::function<bool(std::shared_ptr<foundation::NSObject>)>;
/// Runs one action with its sender.
using ActionHandler = std::function<void(std::shared_ptr<foundation::NSObject> sender)>;

class UIViewController : public UIResponder {
 public:
  /// initWithNibName:bundle:
  UIViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle);
  /// initWithCoder:
  explicit UIViewController(const NSCoder& coder);
  ~UIViewController() override;

  /// The root view, loaded (and viewDidLoad sent) on first access.
  std::shared_ptr<UIView> view();
  /// Whether the view has been loaded.
  bool isViewLoaded() const;

  /// After the view has loaded and the outlets are connected.
  virtual void viewDidLoad() {}
  /// Before the screen comes on screen.
  virtual void viewWillAppear(bool /*animated*/) {}
  /// Before the screen leaves the screen.
  virtual void viewWillDisappear(bool /*animated*/) {}
  /// After the screen has come on screen.
  virtual void viewDidAppear(bool /*animated*/) {}
  /// After the screen has left the screen.
  virtual void viewDidDisappear(bool /*animated*/) {}
  /// The system is short of memory.
  virtual void didReceiveMemoryWarning() {}
  /// The size classes changed; `previous` is what they were (none at first).
  virtual void traitCollectionDidChange(std::shared_ptr<UITraitCollection> /*previous*/) {}
  /// Whether the screen rotates itself with the device.
  virtual bool shouldAutorotate() const { return true; }
  /// The style the status strip is drawn in while this screen is on top.
  virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
  /// Asks the main window to redraw its status strip in this screen's preferred style.
  void setNeedsStatusBarAppearanceUpdate();

  /// The current traits of the controller's window (or of the main screen before it has one).
  std::shared_ptr<UITraitCollection> traitCollection() const;
  /// The navigation controller whose stack holds this screen, or none.
  std::shared_ptr<UINavigationController> navigationController() const;
  /// Builds the segue's destination from the storyboard and pushes it.
  void performSegueWithIdentifierSender(const std::string& identifier, std::shared_ptr<foundation::NSObject> sender);
  /// prepareForSegue:sender: sent to the source before the destination is shown.
  virtual void prepareForSegueSender(std::shared_ptr<UIStoryboardSegue> /*segue*/,
                                     std::shared_ptr<foundation::NSObject> /*sender*/) {}
  /// The sender of the segue that made this screen, while it exists (none when made otherwise).
  std::shared_ptr<foundation::NSObject> lastSegueSender() const { return lastSegueSender_.lock(); }

  /// The title the navigation bar shows while this screen is on top.
  const std::string& title() const { return title_; }
  /// Sets the title (the bar shows it at once).
  void setTitle(std::string title);

  /// Outlets and actions the storyboard may connect, by name ("collectionView", "webClick:").
  virtual std::map<std::string, OutletSetter> outlets() { return {}; }
  virtual std::map<std::string, ActionHandler> actions() { return {}; }

  /// Platform bookkeeping (set by the storyboard and the navigation controller).
  void setStoryboard(std::shared_ptr<UIStoryboard> storyboard, std::string sceneIdentifier);
  void setNavigationController(std::weak_ptr<UINavigationController> navigationController);
  void setView(std::shared_ptr<UIView> view);
  void setLastSegueSender(std::weak_ptr<foundation::NSObject> sender) { lastSegueSender_ = std::move(sender); }
  /// The storyboard and scene the screen was made from (none when made in code).
  std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
  const std::string& sceneIdentifier() const { return sceneIdentifier_; }

 protected:
  /// Binds a typed setter as an outlet: `outlet(this, &ViewController::setCollectionView)`.
  template <class C, class T>
  static OutletSetter outlet(C* self, void (C::*setter)(std::shared_ptr<T>)) {
    return [self, setter](std::shared_ptr<foundation::NSObject> object) {
      auto typed = std::dynamic_pointer_cast<T>(object);
      if (object && !typed) return false;
      (self->*setter)(typed);
      return true;
    };
  }
  /// Binds a method taking a typed sender as an action: `action(this, &ViewController::webClick)`.
  template <class C, class T>
  static ActionHandler action(C* self, void (C::*method)(std::shared_ptr<T>)) {
    return [self, method](std::shared_ptr<foundation::NSObject> sender) {
      (self->*method)(std::dynamic_pointer_cast<T>(sender));
    };
  }

 private:
  std::optional<std::string> nibName_;
  std::shared_ptr<foundation::NSBundle> nibBundle_;
  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIStoryboard> storyboard_;
  std::string sceneIdentifier_;
  std::weak_ptr<UINavigationController> navigationController_;
  std::weak_ptr<foundation::NSObject> lastSegueSender_;
  std::string title_;
  bool loadingView_ = false;
};

}  // namespace ui

/// Registers a view controller class under its class name, so that a storyboard scene can make
/// it through its coder constructor. Use once at namespace scope in the class's .cpp file.
#define UI_REGISTER_VIEW_CONTROLLER(T)                                                                \
  namespace {                                                                                       \
  [[maybe_unused]] const bool uiViewControllerRegistered_##T = [] {                                 \
    ::foundation::registerClass(::foundation::NSStringFromClass<T>(),                               \
                                [](const void* coder) -> std::shared_ptr<::foundation::NSObject> { \
                                  if (!coder) return nullptr;                                       \
                                  return std::make_shared<T>(*static_cast<const ::ui::NSCoder*>(coder)); \
                                });                                                                 \
    return true;                                                                                    \
  }();                                                                                              \
  }
