#pragma once
// Turns the main window's state into the delegate's lifecycle callbacks: focus into active and
// inactive, hidden or minimised into background and foreground, closing into termination.
#include <memory>

namespace ui {

class UIApplication;
class UIWindow;

class ApplicationLifecycle {
 public:
  ApplicationLifecycle(std::shared_ptr<UIApplication> application, std::shared_ptr<UIWindow> window);
  ~ApplicationLifecycle();
  ApplicationLifecycle(const ApplicationLifecycle&) = delete;
  ApplicationLifecycle& operator=(const ApplicationLifecycle&) = delete;

 private:
  /// Sends become-active or resign-active when the window's focus changed.
  void updateActive();
  /// Sends enter-background or enter-foreground when the window's visibility changed.
  void updateBackground();
  /// Follows the window's surface (minimised state) once it exists.
  void watchSurface();

  std::shared_ptr<UIApplication> application_;
  std::shared_ptr<UIWindow> window_;
  bool active_ = false;
  bool background_ = false;
  unsigned long activeHandler_ = 0;
  unsigned long visibleHandler_ = 0;
  unsigned long closeHandler_ = 0;
  unsigned long realizeHandler_ = 0;
  unsigned long surfaceHandler_ = 0;
  void* surface_ = nullptr;
};

}  // namespace ui
