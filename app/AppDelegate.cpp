/*
 * Drives launch and quit, and holds the objects that screens reach through the delegate. At launch
 * it clears the stored loop name and sets up and activates the audio session. It then creates the
 * inter-app audio controller and publishes a sender port read from Info.plist; a session failure
 * is logged and ends launch early, so nothing is published. The controller, the sender port and
 * the persistent container are created by their getters and kept in members. At quit the stored
 * name is cleared and pending store changes are saved, and any persistence failure ends the
 * process.
 */
#include "AppDelegate.h"

#include <iostream>
#include <string>

#include "LaunchSupport.h"
#include "SettingsKeys.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioEngine.h"
#include "audio/AudioSettings.h"
#include "foundation/Fatal.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSUserDefaults.h"
#include "interapp/AudioComponentDescription.h"

namespace {

// Name passed to the persistent container when it is first created.
constexpr const char* kStoreName = "Orsavik";

/// Ends the process with the report for a persistence failure at the given line.
[[noreturn]] void reportUnresolved(const foundation::NSError& error, int line) {
  foundation::fatalError("Fatal error",
                         "Unresolved error " + error.description() + ", " + foundation::describe(error.userInfo()),
                         "AppDelegate", line);
}

}  // namespace

UI_REGISTER_APPLICATION_DELEGATE(AppDelegate)

AppDelegate::AppDelegate()
    : window_(), _busController(), _senderPort(), _trigger(), isMusicIsPlaying(false), persistentContainer_() {}

std::shared_ptr<ui::UIWindow> AppDelegate::window() { return window_; }

void AppDelegate::setWindow(std::shared_ptr<ui::UIWindow> window) { window_ = std::move(window); }

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::UIApplication&, const foundation::NSDictionary*) {
  // Nothing plays at launch, so a loop name left by a run that ended without the termination
  // notice would mark a loop as playing that is not; it is cleared before the grid first shows.
  foundation::NSUserDefaults::standardUserDefaults()->setURLForKey(nullptr, kFileNameActiveKey);

  foundation::NSErrorPtr error;
  // Play-and-record with the mix option lets this app's audio sound alongside other apps'. A
  // failure here or in activation is logged and launch still returns true, so the app runs without
  // publishing inter-app audio.
  if (!audio::AudioSettings::setSession(audio::AVAudioSessionCategory::PlayAndRecord,
                                        audio::AVAudioSessionCategoryOptionMixWithOthers, &error)) {
    vantrel::reportSessionFailure("set up", error);
    return true;
  }
  audio::AudioSettings::setPlaybackWhileMuted(true);
  if (!audio::AVAudioSession::sharedInstance()->setActiveWithOptions(true, 0, &error)) {
    vantrel::reportSessionFailure("activated", error);
    return true;
  }

  // Calling busController() here creates the controller, so the printed line shows it, or nil when
  // creation failed.
  std::cout << vantrel::launchLine(busController()) << std::endl;

  const auto controller = busController();
  // Without a controller there is nothing to add a port to; the next busController() call tries to
  // create it again.
  if (!controller) return true;
  if (auto port = senderPort()) {
    controller->addSenderPort(port);
  } else {
    std::cerr << "Vantrel: Info.plist declares no usable \"aurg\" audio component; nothing is published" << std::endl;
  }
  return true;
}

void AppDelegate::applicationWillResignActive(ui::UIApplication&) {}
void AppDelegate::applicationDidEnterBackground(ui::UIApplication&) {}
void AppDelegate::applicationWillEnterForeground(ui::UIApplication&) {}
void AppDelegate::applicationDidBecomeActive(ui::UIApplication&) {}

void AppDelegate::applicationWillTerminate(ui::UIApplication&) {
  foundation::NSUserDefaults::standardUserDefaults()->setURLForKey(nullptr, kFileNameActiveKey);
  saveStoreChanges();
}

std::shared_ptr<interapp::InterAppAudioController> AppDelegate::busController() {
  // A null result from create() leaves the member empty, so each later call retries.
  if (!_busController) _busController = interapp::InterAppAudioController::create();
  return _busController;
}

std::shared_ptr<interapp::SenderPort> AppDelegate::senderPort() {
  // Info.plist is read again on every call. When it is missing or unreadable, the port already
  // held is returned unchanged, and that is empty on the first call.
  const auto path = foundation::NSBundle::mainBundle()->pathForResourceOfType("Info", "plist");
  if (!path) return _senderPort;
  const auto info = foundation::NSDictionary::initWithContentsOfFile(*path);
  if (!info) return _senderPort;

  for (const auto& component : vantrel::readAudioComponents(*info)) {
    if (component.type != interapp::kAudioUnitType_RemoteGenerator) continue;
    auto audioUnit = audio::AudioEngine::shared().engine()->outputNode()->audioUnit();
    const interapp::AudioComponentDescription description{interapp::kAudioUnitType_RemoteGenerator,
                                                          component.subtype, component.manufacturer, 0, 0};
    // Each matching entry replaces the held port, so with two such components the second in list
    // order is the one kept and returned.
    _senderPort = interapp::SenderPort::create(component.name, component.name, description, audioUnit);
  }
  return _senderPort;
}

std::shared_ptr<store::NSPersistentContainer> AppDelegate::persistentContainer() {
  if (persistentContainer_) return persistentContainer_;
  auto container = store::NSPersistentContainer::initWithName(kStoreName);
  container->loadPersistentStoresWithCompletionHandler(
      [](std::shared_ptr<store::NSPersistentStoreDescription>, foundation::NSErrorPtr error) {
        // A failed store load ends the process through reportUnresolved.
        if (error) reportUnresolved(*error, 139);
      });
  persistentContainer_ = container;
  return persistentContainer_;
}

void AppDelegate::saveStoreChanges() {
  const auto context = persistentContainer()->viewContext();
  // A context without changes is never saved, so quitting with nothing pending writes nothing.
  if (!context->hasChanges()) return;
  foundation::NSErrorPtr error;
  if (context->save(&error)) return;
  // A failed save that sets no error still gets one built here, so the fatal report always has a
  // description and user info to print.
  if (!error) error = std::make_shared<foundation::NSError>("NSCocoaErrorDomain", 134030, "the store could not be saved");
  reportUnresolved(*error, 156);
}
