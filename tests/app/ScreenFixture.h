#pragma once
// The main screen made from the real storyboard, in a real window, with the real delegate.
#include "AppDelegate.h"
#include "AppFixture.h"
#include "ViewController.h"
#include "ui/UICollectionView.h"
#include "ui/UIWindow.h"

namespace apptest {

class ScreenFixture : public AppFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Shows the window at the given content width (the main screen's width).
  void showAtWidth(double width);
  /// Resizes the shown window and waits until the screen has the new width; false on time-out.
  bool resizeTo(double width);
  /// The picture name the grid's cell for the row shows (its file's stem, "" when empty).
  std::string pictureOf(long row);
  /// Until the test ends, the storyboard makes web screens that load `link` instead of the
  /// maker's site: the class registered under the screen's name is replaced by one that sets the
  /// link after the coder constructor.
  void pointWebScreensAt(const std::string& link);

  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<ViewController> screen_;
  std::shared_ptr<ui::UIWindow> window_;
};

}  // namespace apptest
