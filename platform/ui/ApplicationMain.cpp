// The application main: the GTK application, the delegate made by name, the main storyboard and
// window, the launch callback, and termination on quit, signals and session end.
#include <glib-unix.h>
#include <giomm/application.h>
#include <gtkmm/application.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "ApplicationLifecycle.h"
#include "UIApplication.h"
#include "UINavigationController.h"
#include "UIStoryboard.h"
#include "LayoutProbe.h"
#include "UIWindow.h"
#include "foundation/ClassRegistry.h"

namespace ui {

namespace {

constexpr const char* kMainStoryboard = "Main";
constexpr const char* kApplicationId = "org.vantrel.Vantrel";

[[noreturn]] void failToStart(const std::string& message) {
  std::cerr << "Vantrel: cannot start: " << message << std::endl;
  std::exit(EXIT_FAILURE);
}

/// What the running application holds on to.
struct Launch {
  std::shared_ptr<UIApplication> application;
  std::shared_ptr<UIApplicationDelegate> delegate;
  Glib::RefPtr<Gtk::Application> gtkApplication;
  std::shared_ptr<UIStoryboard> storyboard;
  std::shared_ptr<UIWindow> window;
  std::unique_ptr<ApplicationLifecycle> lifecycle;
  bool launched = false;

  /// Loads the main storyboard, makes the window, sends the launch callback and shows the window.
  void launch() {
    if (launched) {
      if (window) window->gtkWindow()->present();
      return;
    }
    launched = true;
    foundation::NSErrorPtr error;
    storyboard = UIStoryboard::storyboardWithName(kMainStoryboard, foundation::NSBundle::mainBundle(), &error);
    if (!storyboard || !storyboard->validateControllers(&error)) UIStoryboard::failAndExit(error);
    auto root = storyboard->instantiateInitialViewController(&error);
    if (!root) UIStoryboard::failAndExit(error);

    window = std::make_shared<UIWindow>();
    gtk_application_add_window(gtkApplication->gobj(), window->gtkWindow()->gobj());
    // gtkmm takes a window out of its application when the window hides, and the hold the window
    // gave the application goes with it: a hidden window (the background) would end the run. The
    // application holds itself and runs until terminate() quits it.
    gtkApplication->hold();
    window->setRootViewController(UINavigationController::initWithRootViewController(std::move(root)));
    delegate->setWindow(window);
    lifecycle = std::make_unique<ApplicationLifecycle>(application, window);

    delegate->applicationDidFinishLaunchingWithOptions(*application, nullptr);
    if (application->hasTerminated()) return;
    window->makeKeyAndVisible();
    startLayoutProbeIfRequested(*window);
  }
};

gboolean onQuitSignal(gpointer data) {
  static_cast<UIApplication*>(data)->terminate();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int UIApplicationMain(int argc, char** argv, std::optional<std::string> principalClassName,
                      std::optional<std::string> delegateClassName) {
  if (principalClassName && *principalClassName != "UIApplication") {
    failToStart("unknown principal class \"" + *principalClassName + "\"");
  }
  if (!delegateClassName || delegateClassName->empty()) failToStart("no application delegate class is named");

  Launch launch;
  launch.application = UIApplication::sharedApplication();
  auto object = foundation::makeInstanceOfClass(*delegateClassName);
  if (!object) failToStart("unknown application delegate class \"" + *delegateClassName + "\"");
  launch.delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(object);
  if (!launch.delegate) failToStart("the class \"" + *delegateClassName + "\" is no application delegate");
  launch.application->setDelegate(launch.delegate);

  // Not unique: several instances (tests among them) may run side by side.
  launch.gtkApplication = Gtk::Application::create(kApplicationId, Gio::Application::Flags::NON_UNIQUE);
  launch.gtkApplication->property_register_session() = true;
  launch.gtkApplication->signal_activate().connect([&launch] { launch.launch(); });
  launch.gtkApplication->signal_query_end().connect([&launch] { launch.application->terminate(); });
  launch.gtkApplication->signal_shutdown().connect([&launch] {
    if (!launch.application->hasTerminated()) launch.application->terminate();
  });
  const guint interruptSource = g_unix_signal_add(SIGINT, onQuitSignal, launch.application.get());
  const guint terminateSource = g_unix_signal_add(SIGTERM, onQuitSignal, launch.application.get());
  // A closed terminal or a logout ends the program as SIGTERM does: the delegate is told first.
  const guint hangUpSource = g_unix_signal_add(SIGHUP, onQuitSignal, launch.application.get());

  // Only the program name goes to GTK: the application takes no command-line options or files.
  char* programOnly[] = {argc > 0 ? argv[0] : const_cast<char*>("vantrel"), nullptr};
  const int status = launch.gtkApplication->run(1, programOnly);

  g_source_remove(interruptSource);
  g_source_remove(terminateSource);
  g_source_remove(hangUpSource);
  if (!launch.application->hasTerminated()) launch.application->terminate();
  launch.lifecycle.reset();
  return status;
}

}  // namespace ui
