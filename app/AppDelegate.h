#pragma once
// The application delegate: launch (audio session, inter-app audio), the shared controller, the
// sender port built from the component list, termination and the persistent store.
#include <memory>

#include "interapp/InterAppAudioController.h"
#include "interapp/SenderPort.h"
#include "store/NSPersistentContainer.h"
#include "ui/UIApplication.h"
#include "ui/UIResponder.h"

class AppDelegate : public ui::UIResponder, public ui::UIApplicationDelegate {
 public:
  /// init: every reference empty, the flag false.
  AppDelegate();

  /// The main window the platform stores here.
  std::shared_ptr<ui::UIWindow> window() override;
  /// Stores the main window.
  void setWindow(std::shared_ptr<ui::UIWindow> window) override;

  /// Sets up the audio session, creates the inter-app controller, prints the launch line and
  /// publishes the sender port. Returns true once its steps have run.
  bool applicationDidFinishLaunchingWithOptions(ui::UIApplication& application,
                                                const foundation::NSDictionary* launchOptions) override;
  /// The four state changes change nothing.
  void applicationWillResignActive(ui::UIApplication& application) override;
  void applicationDidEnterBackground(ui::UIApplication& application) override;
  void applicationWillEnterForeground(ui::UIApplication& application) override;
  void applicationDidBecomeActive(ui::UIApplication& application) override;
  /// Clears the stored loop name and saves the store's pending changes.
  void applicationWillTerminate(ui::UIApplication& application) override;

  /// The inter-app controller; while none is held, each read tries to create it again.
  std::shared_ptr<interapp::InterAppAudioController> busController();
  /// Builds a sender port for each "aurg" component of Info.plist; returns the one held.
  std::shared_ptr<interapp::SenderPort> senderPort();
  /// The store container, created and loaded on first read.
  std::shared_ptr<store::NSPersistentContainer> persistentContainer();
  /// Saves the view context when it has changes; a failed save is fatal.
  void saveStoreChanges();

 private:
  std::shared_ptr<ui::UIWindow> window_;
  std::shared_ptr<interapp::InterAppAudioController> _busController;
  std::shared_ptr<interapp::SenderPort> _senderPort;
  std::shared_ptr<foundation::NSObject> _trigger;
  bool isMusicIsPlaying;
  std::shared_ptr<store::NSPersistentContainer> persistentContainer_;
};
