/*
 * Runs the main screen: a one-section grid of 33 loop cells whose taps start a looping player
 * through a time-pitch node on the shared audio engine. The name of the loop last started is kept
 * in user defaults under the active-file key. Cells read that name to pick their picture, a tap
 * compares against it, and Stop and failed starts clear it. The sliders adjust the current
 * player's volume and the time-pitch rate, and a new loop starts with both sliders' current
 * values. The inter-app controller is taken from the app delegate each time the screen appears.
 */
#include "ViewController.h"

#include <iostream>

#include "AppDelegate.h"
#include "LoopNames.h"
#include "SettingsKeys.h"
#include "audio/AudioEngine.h"
#include "audio/AudioFile.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UIApplication.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITraitCollection.h"

namespace {

constexpr const char* kCellIdentifier = "loopCell";
constexpr foundation::NSInteger kPictureTag = 1;
constexpr foundation::NSInteger kLoopCount = 33;
// The screen width is divided by this for each square cell's side. On a 375-point-wide screen the
// side is 375 / 3.3 ≈ 113.6, so three cells span about 341 points and about 34 are left for
// spacing.
constexpr double kCellWidthDivisor = 3.3;

/// The application's delegate, as the screen keeps it.
std::shared_ptr<AppDelegate> sharedAppDelegate() {
  return std::dynamic_pointer_cast<AppDelegate>(ui::UIApplication::sharedApplication()->delegate());
}

/// The loop name stored under "fileNameActive", when a string is stored there.
std::optional<std::string> storedLoopName() {
  // A missing or non-string value reads as no stored loop, so no cell shows the extra-i picture.
  const auto value = foundation::NSUserDefaults::standardUserDefaults()->valueForKey(kFileNameActiveKey);
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

/// Shows or hides the navigation bar of the screen's navigation controller, if it has one.
void setNavigationBarHidden(const ui::UIViewController& screen, bool hidden) {
  if (const auto navigation = screen.navigationController()) navigation->navigationBar()->setHidden(hidden);
}

}  // namespace

UI_REGISTER_VIEW_CONTROLLER(ViewController)

ViewController::ViewController(const ui::NSCoder& coder)
    : ui::UIViewController(coder), appDelegate_(sharedAppDelegate()) {}

ViewController::ViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle)
    : ui::UIViewController(std::move(nibName), std::move(bundle)), appDelegate_(sharedAppDelegate()) {}

std::map<std::string, ui::OutletSetter> ViewController::outlets() {
  return {{"collectionView", outlet(this, &ViewController::setCollectionView)},
          {"webBtn", outlet(this, &ViewController::setWebBtn)},
          {"tempoSlider", outlet(this, &ViewController::setTempoSlider)},
          {"volumeSlider", outlet(this, &ViewController::setVolumeSlider)}};
}

std::map<std::string, ui::ActionHandler> ViewController::actions() {
  return {{"volumeSliderMoved:", action(this, &ViewController::volumeSliderMoved)},
          {"tempSliderMoved:", action(this, &ViewController::tempSliderMoved)},
          {"stopButtonPressed:", action(this, &ViewController::stopButtonPressed)},
          {"webClick:", action(this, &ViewController::webClick)}};
}

void ViewController::viewDidLoad() {
  ui::UIViewController::viewDidLoad();
  // shared_from_this requires the screen to be owned by a shared_ptr before its view loads.
  const auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  if (const auto button = webBtn()) {
    button->layer()->setCornerRadius(5.0);
    button->setClipsToBounds(true);
  }
}

void ViewController::viewWillAppear(bool animated) {
  ui::UIViewController::viewWillAppear(animated);
  setNavigationBarHidden(*this, true);
  view()->setBackgroundColor(ui::UIColor::initWithPatternImage(ui::UIImage::imageNamed("BACKROUND")));
  // The controller is taken on every appearance because busController() retries creation. A
  // controller made after launch therefore still reaches this screen and gets its panel placed on
  // the right.
  auto controller = appDelegate_->busController();
  buscontroller_ = std::move(controller);
  if (buscontroller_) buscontroller_->setConnectionPanelPosition(interapp::ConnectionPanelPosition::Right);
}

void ViewController::viewWillDisappear(bool animated) {
  ui::UIViewController::viewWillDisappear(animated);
  setNavigationBarHidden(*this, false);
}

void ViewController::didReceiveMemoryWarning() { ui::UIViewController::didReceiveMemoryWarning(); }

void ViewController::traitCollectionDidChange(std::shared_ptr<ui::UITraitCollection> previous) {
  ui::UIViewController::traitCollectionDidChange(previous);
  const auto current = traitCollection()->horizontalSizeClass();
  // A null previous collection always leads to an invalidation; otherwise only a change of
  // horizontal size class does.
  if (previous && previous->horizontalSizeClass() == current) return;
  if (collectionView_) collectionView_->collectionViewLayout()->invalidateLayout();
}

foundation::NSInteger ViewController::numberOfSectionsInCollectionView(ui::UICollectionView&) { return 1; }

foundation::NSInteger ViewController::collectionViewNumberOfItemsInSection(ui::UICollectionView&,
                                                                           foundation::NSInteger) {
  return kLoopCount;
}

std::shared_ptr<ui::UICollectionViewCell> ViewController::collectionViewCellForItemAtIndexPath(
    ui::UICollectionView& collectionView, const ui::NSIndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, indexPath);
  // When no cell can be dequeued, a bare cell without a picture is returned so the grid still has
  // an item.
  if (!cell) return std::make_shared<ui::UICollectionViewCell>();
  const auto picture = std::dynamic_pointer_cast<ui::UIImageView>(cell->viewWithTag(kPictureTag));
  if (!picture) return cell;
  // Row 4 shows picture i4, or i4i when the stored loop is s4.
  const auto name = vantrel::cellPictureName(indexPath.row(), storedLoopName());
  picture->setImage(ui::UIImage::imageNamed(name));
  return cell;
}

ui::CGSize ViewController::collectionViewLayoutSizeForItemAtIndexPath(ui::UICollectionView&,
                                                                      ui::UICollectionViewLayout&,
                                                                      const ui::NSIndexPath&) {
  const double side = ui::UIScreen::mainScreen()->bounds().size.width / kCellWidthDivisor;
  return {side, side};
}

void ViewController::collectionViewDidSelectItemAtIndexPath(ui::UICollectionView&,
                                                            const ui::NSIndexPath& indexPath) {
  // Row 7 maps to the loop and file name s7.
  const auto loopName = vantrel::loopName(indexPath.row());
  // The stored loop is left alone only while it really plays: a name that survived a failed start
  // or an earlier run must not keep its loop from starting.
  const bool playing = player_ && player_->isPlaying();
  if (playing && storedLoopName() == loopName) return;

  // The old player is stopped before the new file is even looked up.
  if (playing) player_->stop();
  const auto defaults = foundation::NSUserDefaults::standardUserDefaults();
  if (startLoop(loopName)) {
    // The name is stored only after a successful start, so the marked cell is the one that
    // started.
    defaults->setObjectForKey(foundation::Value(loopName), kFileNameActiveKey);
  } else {
    std::cout << "Error playing File" << std::endl;
    // The loop that played before was stopped above, so no cell may go on claiming it.
    defaults->setURLForKey(nullptr, kFileNameActiveKey);
  }
  // Reloading redraws every cell, which moves the extra-i picture to the new loop or takes it off
  // all cells.
  if (collectionView_) collectionView_->reloadData();
}

bool ViewController::startLoop(const std::string& loopName) {
  const auto url = foundation::NSBundle::mainBundle()->URLForResourceWithExtension(loopName, ".wav");
  // A failure before the assignment below leaves player_ and timePitch_ as they were. After it,
  // both are already replaced even if the engine then fails to stop or start.
  if (!url) return false;
  foundation::NSErrorPtr error;
  const auto file = audio::AudioFile::forReading(url, &error);
  if (!file) return false;
  auto player = audio::AudioPlayer::create(
      file, false, false, [] { std::cout << "Player initialized successfully" << std::endl; }, &error);
  if (!player) return false;

  player_ = std::move(player);
  player_->setLooping(true);
  timePitch_ = audio::TimePitch::create(player_, 1.0, 0.0, 8.0);
  // The new node starts from the current slider positions, not from defaults.
  timePitch_->setRate(tempoSlider_->value());
  player_->setVolume(volumeSlider_->value());

  auto& engine = audio::AudioEngine::shared();
  // The engine is stopped before its output is switched to the new node, then restarted.
  if (!engine.stop(&error)) return false;
  engine.setOutput(timePitch_);
  if (!engine.start(&error)) return false;
  // The player is started last, once the engine is running.
  player_->play();
  return true;
}

void ViewController::volumeSliderMoved(std::shared_ptr<ui::UISlider> sender) {
  // Ignored until a loop has been started, since no player exists before then.
  if (player_ && sender) player_->setVolume(sender->value());
}

void ViewController::tempSliderMoved(std::shared_ptr<ui::UISlider> sender) {
  if (timePitch_ && sender) timePitch_->setRate(sender->value());
  // The volume is applied again from the volume slider, not from the sender.
  if (player_) player_->setVolume(volumeSlider_->value());
}

void ViewController::stopButtonPressed(std::shared_ptr<foundation::NSObject>) {
  // The stored name is cleared before the reload, so the redrawn cells all show their plain
  // pictures.
  foundation::NSUserDefaults::standardUserDefaults()->setURLForKey(nullptr, kFileNameActiveKey);
  if (collectionView_) collectionView_->reloadData();
  if (player_) player_->stop();
}

void ViewController::webClick(std::shared_ptr<foundation::NSObject>) {
  // Passes the screen itself as the segue sender.
  performSegueWithIdentifierSender("ViewController2WebView", shared_from_this());
}
