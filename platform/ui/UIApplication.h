#pragma once
// The application object, its delegate protocol and the application main.
#include <memory>
#include <optional>
#include <string>

#include "UIResponder.h"
#include "foundation/ClassRegistry.h"
#include "foundation/NSDictionary.h"

namespace ui {

class UIApplication;
class UIWindow;

/// The application delegate protocol. Every callback runs on the main thread.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  /// The main window the delegate keeps.
  virtual std::shared_ptr<UIWindow> window() = 0;
  /// Hands the delegate the main window, before launching finishes.
  virtual void setWindow(std::shared_ptr<UIWindow> window) = 0;
  /// Launching has finished; the main window shows after this returns.
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::NSDictionary*) { return true; }
  /// The main window lost the focus.
  virtual void applicationWillResignActive(UIApplication&) {}
  /// The main window was hidden or minimised.
  virtual void applicationDidEnterBackground(UIApplication&) {}
  /// The main window is shown again.
  virtual void applicationWillEnterForeground(UIApplication&) {}
  /// The main window has the focus.
  virtual void applicationDidBecomeActive(UIApplication&) {}
  /// The application is about to quit (sent once).
  virtual void applicationWillTerminate(UIApplication&) {}
};

class UIApplication : public UIResponder {
 public:
  /// The one application object (created on first use).
  static std::shared_ptr<UIApplication> sharedApplication();

  /// The application's delegate, or none.
  std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
  /// Sets the delegate (the application main does so with the one it made).
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  /// The status strip's spinner; process-wide.
  void setNetworkActivityIndicatorVisible(bool visible);
  /// Whether the spinner was asked to show.
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }

  /// The main window, once UIApplicationMain has made it.
  std::shared_ptr<UIWindow> keyWindow() const;
  /// Makes the window the main one (UIWindow::makeKeyAndVisible calls it); held weakly.
  void setKeyWindow(std::shared_ptr<UIWindow> window);

  /// Calls applicationWillTerminate: at most once, then quits the main loop.
  void terminate();
  /// Whether applicationWillTerminate: has been sent.
  bool hasTerminated() const { return terminated_; }

  /// Initialises GTK for code that runs without UIApplicationMain (tests, tools); idempotent.
  /// False, with a message on stderr, when no display can be opened.
  static bool initializeToolkit();

 private:
  std::shared_ptr<UIApplicationDelegate> delegate_;
  bool networkActivityIndicatorVisible_ = false;
  std::weak_ptr<UIWindow> keyWindow_;
  bool terminated_ = false;
};

/// Creates the application and the delegate named by `delegateClassName`, loads the main
/// storyboard, shows the main window, sends the launch callback and runs the main loop until quit.
/// Returns the process's exit status.
int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName);

}  // namespace ui

/// Registers an application delegate class under its class name, so that UIApplicationMain can
/// make it from the name. Use once at namespace scope in the class's .cpp file.
#define UI_REGISTER_APPLICATION_DELEGATE(T)                                                          \
  namespace {                                                                                       \
  [[maybe_unused]] const bool uiApplicationDelegateRegistered_##T = [] {                            \
    ::foundation::registerClass(::foundation::NSStringFromClass<T>(),                               \
                                [](const void*) -> std::shared_ptr<::foundation::NSObject> {        \
                                  return std::make_shared<T>();                                     \
                                });                                                                 \
    return true;                                                                                    \
  }();                                                                                              \
  }
