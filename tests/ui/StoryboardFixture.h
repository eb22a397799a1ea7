#pragma once
// A small storyboard and the test-only screens it names.
#include <memory>
#include <string>
#include <vector>

#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UISlider.h"
#include "ui/UIViewController.h"

namespace uitest {

/// The storyboard's main screen: three outlets, two actions, a segue to "detail".
class ProbeController : public ui::UIViewController {
 public:
  explicit ProbeController(const ui::NSCoder& coder) : ui::UIViewController(coder) {}

  void setGrid(std::shared_ptr<ui::UICollectionView> grid) { grid_ = std::move(grid); }
  void setSlider(std::shared_ptr<ui::UISlider> slider) { slider_ = std::move(slider); }
  void setButton(std::shared_ptr<ui::UIButton> button) { button_ = std::move(button); }
  void sliderMoved(std::shared_ptr<ui::UISlider> sender) { sliderSenders.push_back(sender); }
  void buttonPressed(std::shared_ptr<foundation::NSObject> sender) { buttonSenders.push_back(sender); }

  void viewDidLoad() override { outletsAtViewDidLoad = grid_ && slider_ && button_; }
  std::map<std::string, ui::OutletSetter> outlets() override {
    return {{"grid", outlet(this, &ProbeController::setGrid)},
            {"slider", outlet(this, &ProbeController::setSlider)},
            {"button", outlet(this, &ProbeController::setButton)}};
  }
  std::map<std::string, ui::ActionHandler> actions() override {
    return {{"sliderMoved:", action(this, &ProbeController::sliderMoved)},
            {"buttonPressed:", action(this, &ProbeController::buttonPressed)}};
  }

  std::shared_ptr<ui::UICollectionView> grid_;
  std::shared_ptr<ui::UISlider> slider_;
  std::shared_ptr<ui::UIButton> button_;
  bool outletsAtViewDidLoad = false;
  std::vector<std::shared_ptr<ui::UISlider>> sliderSenders;
  std::vector<std::shared_ptr<foundation::NSObject>> buttonSenders;
};

/// The segue's destination: no outlets, records its appearances.
class DetailController : public ui::UIViewController {
 public:
  explicit DetailController(const ui::NSCoder& coder) : ui::UIViewController(coder) { ++instances; }
  void viewWillAppear(bool) override { ++appearances; }
  static inline int instances = 0;
  int appearances = 0;
};

/// The storyboard text; `replace` swaps one fragment for another (faulty variants).
std::string probeStoryboard(const std::string& from = "", const std::string& to = "");

}  // namespace uitest
