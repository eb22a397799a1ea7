#pragma once
// The application object, its delegate protocol and the application main.
#include <memory>
#include <optional>
#include <string>

#include "UIResponder.h"
#include "foundation/NSDictionary.h"

namespace ui {

class UIApplication;
class UIWindow;

/// The application delegate protocol. Every callback runs on the main thread.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  virtual std::shared_ptr<UIWindow> window() = 0;
  virtual void setWindow(std::shared_ptr<UIWindow> window) = 0;
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&, const foundation::NSDictionary*) { return true; }
  virtual void applicationWillResignActive(UIApplication&) {}
  virtual void applicationDidEnterBackground(UIApplication&) {}
  virtual void applicationWillEnterForeground(UIApplication&) {}
  virtual void applicationDidBecomeActive(UIApplication&) {}
  virtual void applicationWillTerminate(UIApplication&) {}
};

class UIApplication : public UIResponder {
 public:
  /// The one application object (created on first use).
  static std::shared_ptr<UIApplication> sharedApplication();

  std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  /// The status strip's spinner; process-wide.
  void setNetworkActivityIndicatorVisible(bool visible);
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }

  /// The main window, once UIApplicationMain has made it.
  std::shared_ptr<UIWindow> keyWindow() const;

  /// Calls applicationWillTerminate: at most once, then quits the main loop.
  void terminate();

 private:
  std::shared_ptr<UIApplicationDelegate> delegate_;
  bool networkActivityIndicatorVisible_ = false;
};

/// Creates the application and the delegate named by `delegateClassName`, loads the main
/// storyboard, shows the main window, sends the launch callback and runs the main loop until quit.
/// Returns the process's exit status.
int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName);

}  // namespace ui
