#pragma once
// The main screen: the grid of 33 loops, the tempo and volume sliders, the stop and web buttons.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioPlayer.h"
#include "audio/TimePitch.h"
#include "interapp/InterAppAudioController.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UISlider.h"
#include "ui/UIViewController.h"

class AppDelegate;

class ViewController : public ui::UIViewController,
                       public ui::UICollectionViewDataSource,
                       public ui::UICollectionViewDelegateFlowLayout {
 public:
  /// initWithCoder: the storyboard's way of making the screen.
  explicit ViewController(const ui::NSCoder& coder);
  /// initWithNibName:bundle:
  ViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle);

  // Outlets.
  /// The grid.
  std::shared_ptr<ui::UICollectionView> collectionView() const { return collectionView_; }
  void setCollectionView(std::shared_ptr<ui::UICollectionView> view) { collectionView_ = std::move(view); }
  /// The web button, held weakly: its view keeps it alive.
  std::shared_ptr<ui::UIButton> webBtn() const { return webBtn_.lock(); }
  void setWebBtn(std::shared_ptr<ui::UIButton> button) { webBtn_ = button; }
  /// The tempo slider.
  std::shared_ptr<ui::UISlider> tempoSlider() const { return tempoSlider_; }
  void setTempoSlider(std::shared_ptr<ui::UISlider> slider) { tempoSlider_ = std::move(slider); }
  /// The volume slider.
  std::shared_ptr<ui::UISlider> volumeSlider() const { return volumeSlider_; }
  void setVolumeSlider(std::shared_ptr<ui::UISlider> slider) { volumeSlider_ = std::move(slider); }

  /// Makes the screen the grid's delegate and data source; rounds the web button.
  void viewDidLoad() override;
  /// Hides the bar, tiles the background, takes the inter-app controller and places its panel.
  void viewWillAppear(bool animated) override;
  /// Shows the bar again.
  void viewWillDisappear(bool animated) override;
  /// Frees nothing: the player, time-pitch node and controller stay.
  void didReceiveMemoryWarning() override;
  /// Re-lays out the grid when the horizontal size class changes.
  void traitCollectionDidChange(std::shared_ptr<ui::UITraitCollection> previous) override;
  /// The screen never rotates itself.
  bool shouldAutorotate() const override { return false; }
  /// Light content over the dark background.
  ui::UIStatusBarStyle preferredStatusBarStyle() const override { return ui::UIStatusBarStyle::LightContent; }

  // Actions.
  /// Sets the player's volume from the sending slider.
  void volumeSliderMoved(std::shared_ptr<ui::UISlider> sender);
  /// Sets the time-pitch rate from the sending slider, then the volume from the volume slider.
  void tempSliderMoved(std::shared_ptr<ui::UISlider> sender);
  /// Clears the stored loop, reloads the grid and stops the player.
  void stopButtonPressed(std::shared_ptr<foundation::NSObject> sender);
  /// Opens the web page screen.
  void webClick(std::shared_ptr<foundation::NSObject> sender);

  // Grid.
  foundation::NSInteger numberOfSectionsInCollectionView(ui::UICollectionView& collectionView) override;
  foundation::NSInteger collectionViewNumberOfItemsInSection(ui::UICollectionView& collectionView,
                                                             foundation::NSInteger section) override;
  std::shared_ptr<ui::UICollectionViewCell> collectionViewCellForItemAtIndexPath(
      ui::UICollectionView& collectionView, const ui::NSIndexPath& indexPath) override;
  ui::CGSize collectionViewLayoutSizeForItemAtIndexPath(ui::UICollectionView& collectionView,
                                                        ui::UICollectionViewLayout& layout,
                                                        const ui::NSIndexPath& indexPath) override;
  /// Starts the tapped loop unless it is the one playing.
  void collectionViewDidSelectItemAtIndexPath(ui::UICollectionView& collectionView,
                                              const ui::NSIndexPath& indexPath) override;

  std::map<std::string, ui::OutletSetter> outlets() override;
  std::map<std::string, ui::ActionHandler> actions() override;

  // Read access for tests and the platform.
  const std::shared_ptr<AppDelegate>& appDelegate() const { return appDelegate_; }
  const std::shared_ptr<audio::AudioPlayer>& player() const { return player_; }
  const std::shared_ptr<audio::TimePitch>& timePitch() const { return timePitch_; }
  const std::shared_ptr<interapp::InterAppAudioController>& buscontroller() const { return buscontroller_; }

 private:
  /// Opens the loop's file and starts it through a new player and time-pitch node; false on failure.
  bool startLoop(const std::string& loopName);

  std::shared_ptr<ui::UICollectionView> collectionView_;
  std::weak_ptr<ui::UIButton> webBtn_;
  std::shared_ptr<ui::UISlider> tempoSlider_;
  std::shared_ptr<ui::UISlider> volumeSlider_;
  std::shared_ptr<AppDelegate> appDelegate_;
  std::shared_ptr<audio::AudioPlayer> player_;
  std::shared_ptr<audio::TimePitch> timePitch_;
  std::shared_ptr<interapp::InterAppAudioController> buscontroller_;
};
