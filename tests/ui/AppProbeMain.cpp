// A tiny program on the application main, for the tests that run it as a process: its delegate
// prints each callback it gets, one line each, to stdout.
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "StoryboardFixture.h"
#include "ui/UIApplication.h"
#include "ui/UINavigationController.h"
#include "ui/UIWindow.h"

#include <gtkmm/window.h>

namespace uitest {

class ProbeDelegate : public ui::UIResponder, public ui::UIApplicationDelegate {
 public:
  std::shared_ptr<ui::UIWindow> window() override { return window_; }
  void setWindow(std::shared_ptr<ui::UIWindow> window) override {
    say("setWindow");
    window_ = std::move(window);
  }
  bool applicationDidFinishLaunchingWithOptions(ui::UIApplication&, const foundation::NSDictionary* options) override {
    const auto navigation = std::dynamic_pointer_cast<ui::UINavigationController>(window_->rootViewController());
    say(std::string("didFinishLaunching options=") + (options ? "some" : "none") +
        " rootLoaded=" + (navigation && navigation->topViewController()->isViewLoaded() ? "1" : "0"));
    g_idle_add(+[](gpointer self) -> gboolean {
      static_cast<ProbeDelegate*>(self)->running();
      return G_SOURCE_REMOVE;
    }, this);
    return true;
  }
  void applicationWillResignActive(ui::UIApplication&) override { say("willResignActive"); }
  void applicationDidEnterBackground(ui::UIApplication&) override { say("didEnterBackground"); }
  void applicationWillEnterForeground(ui::UIApplication&) override { say("willEnterForeground"); }
  void applicationDidBecomeActive(ui::UIApplication&) override { say("didBecomeActive"); }
  void applicationWillTerminate(ui::UIApplication&) override { say("willTerminate"); }

 private:
  static void say(const std::string& line) { std::cout << line << std::endl; }
  /// Once the main loop runs: what is on screen, then what the test asked for.
  void running() {
    const auto navigation = std::dynamic_pointer_cast<ui::UINavigationController>(window_->rootViewController());
    const auto probe = std::dynamic_pointer_cast<ProbeController>(navigation->topViewController());
    say(std::string("running visible=") + (window_->gtkWindow()->get_visible() ? "1" : "0") +
        " outlets=" + (probe && probe->outletsAtViewDidLoad ? "1" : "0") +
        " barHidden=" + (navigation->navigationBar()->isHidden() ? "1" : "0"));
    const char* then = std::getenv("PROBE_THEN");
    if (!then) return;
    if (std::strcmp(then, "close") == 0) window_->gtkWindow()->close();
    if (std::strcmp(then, "hide") == 0) {
      window_->gtkWindow()->set_visible(false);
      // The window shows again once the X server has unmapped it and GDK has read that: without a
      // window manager, an unmap that arrives after the show would read as a minimise.
      gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_->gtkWindow()->gobj())));
      g_idle_add(+[](gpointer self) -> gboolean {
        static_cast<ProbeDelegate*>(self)->showAgain();
        return G_SOURCE_REMOVE;
      }, this);
    }
  }
  void showAgain() {
    window_->gtkWindow()->set_visible(true);
    // Only a main loop that goes on after the show gets here.
    g_timeout_add(100, +[](gpointer self) -> gboolean {
      auto* delegate = static_cast<ProbeDelegate*>(self);
      say(std::string("shown again visible=") + (delegate->window_->gtkWindow()->get_visible() ? "1" : "0"));
      return G_SOURCE_REMOVE;
    }, this);
  }

  std::shared_ptr<ui::UIWindow> window_;
};

UI_REGISTER_APPLICATION_DELEGATE(ProbeDelegate)

}  // namespace uitest

int main(int argc, char** argv) {
  const char* delegate = argc > 1 ? argv[1] : "ProbeDelegate";
  const int status = ui::UIApplicationMain(argc, argv, std::nullopt, std::string(delegate));
  std::cout << "exit " << status << std::endl;
  return status;
}
