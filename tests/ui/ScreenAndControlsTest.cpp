// The main screen's size and size classes, and the small views: slider, button, pictures,
// pattern colours.
#include <gdkmm/memorytexture.h>
#include <glibmm/bytes.h>
#include <gtkmm/picture.h>
#include <gtkmm/scale.h>

#include <fstream>

#include "UiTestSupport.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UIScreen.h"
#include "ui/UISlider.h"
#include "ui/UITraitCollection.h"
#include "ui/UIWindow.h"

using namespace uitest;

namespace {

using SizeClass = ui::UIUserInterfaceSizeClass;

// Writes a width×height RGBA PNG with every byte the same value; four bytes a pixel gives a row
// stride of width*4, e.g. 24 bytes a row and 72 in all for 6×3.
void writePng(const std::filesystem::path& path, int width, int height) {
  const auto bytes = Glib::Bytes::create(std::string(width * height * 4, '\x40').data(), width * height * 4);
  Gdk::MemoryTexture::create(width, height, Gdk::MemoryTexture::Format::R8G8B8A8, bytes, width * 4)
      ->save_to_png(path.string());
}

}  // namespace

TEST(Screen, BoundsAreTheDefaultSizeUntilAWindowIsKeyThenItsContent) {
  UITEST_REQUIRE_DISPLAY();
  // Clears any key window first, since the bounds come from the key window when there is one.
  ui::UIApplication::sharedApplication()->setKeyWindow(nullptr);
  EXPECT_EQ(ui::UIScreen::mainScreen()->bounds().size, (ui::CGSize{390, 844}));

  const auto window = std::make_shared<ui::UIWindow>();
  window->setRootViewController(std::make_shared<ui::UIViewController>(std::nullopt, nullptr));
  window->setContentSize({320, 640});
  window->makeKeyAndVisible();
  ASSERT_TRUE(turnUntil([&] { return window->widget()->get_width() > 0; }));
  // Once the window is key, its content size, not the 390×844 default, is the screen's bounds.
  EXPECT_EQ(ui::UIScreen::mainScreen()->bounds().size, (ui::CGSize{320, 640}));
  EXPECT_EQ(window->widget()->get_width(), 320);
  ui::UIApplication::sharedApplication()->setKeyWindow(nullptr);
}

TEST(Screen, ResizeAcrossSixHundredTellsTheScreenOnceWithThePreviousTraits) {
  UITEST_REQUIRE_DISPLAY();
  std::vector<std::string> log;
  const auto screen = std::make_shared<RecordingController>("screen", &log);
  const auto window = std::make_shared<ui::UIWindow>();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  // The window opens 390 wide, below 600, hence Compact across and Regular down.
  ASSERT_TRUE(turnUntil([&] { return window->widget()->get_width() == 390; }));
  EXPECT_EQ(screen->traitCollection()->horizontalSizeClass(), SizeClass::Compact);
  EXPECT_EQ(screen->traitCollection()->verticalSizeClass(), SizeClass::Regular);

  // Each step: the new width, and the horizontal class before it when a change is reported.
  const std::vector<std::pair<int, std::optional<SizeClass>>> steps = {
      {599, std::nullopt}, {600, SizeClass::Compact}, {800, std::nullopt}, {599, SizeClass::Regular}, {390, std::nullopt}};
  // Traced: 390→599 stays Compact; 599→600 reports once with Compact before; 800 stays Regular;
  // 800→599 reports with Regular before; 599→390 stays Compact.
  for (const auto& step : steps) {
    const int width = step.first;
    const auto& previous = step.second;
    // Cleared each step so only that step's reports are counted.
    screen->previousTraits.clear();
    window->setContentSize({static_cast<double>(width), 844});
    ASSERT_TRUE(turnUntil([&] { return window->widget()->get_width() == width; })) << width;
    // 50 ms more lets a late report arrive before the count is checked, so a duplicate report
    // would be seen.
    turnFor(std::chrono::milliseconds(50));
    if (previous) {
      ASSERT_EQ(screen->previousTraits.size(), 1u) << "at " << width;
      ASSERT_TRUE(screen->previousTraits[0]);
      EXPECT_EQ(screen->previousTraits[0]->horizontalSizeClass(), *previous) << "at " << width;
      EXPECT_EQ(screen->traitCollection()->horizontalSizeClass(),
                width < 600 ? SizeClass::Compact : SizeClass::Regular);
    } else {
      EXPECT_TRUE(screen->previousTraits.empty()) << "no change reported at " << width;
    }
  }
  ui::UIApplication::sharedApplication()->setKeyWindow(nullptr);
}

TEST(Screen, SizeClassesChangeAtSixHundred) {
  // Each axis is judged on its own against 600: 599.5 is still Compact, and 1024×500 is Regular
  // across but Compact down.
  const std::vector<std::tuple<ui::CGSize, SizeClass, SizeClass>> cases = {
      {{390, 844}, SizeClass::Compact, SizeClass::Regular},
      {{599.5, 599.5}, SizeClass::Compact, SizeClass::Compact},
      {{600, 600}, SizeClass::Regular, SizeClass::Regular},
      {{1024, 500}, SizeClass::Regular, SizeClass::Compact}};
  for (const auto& [size, horizontal, vertical] : cases) {
    const auto traits = ui::UITraitCollection::traitCollectionForSize(size);
    EXPECT_EQ(traits->horizontalSizeClass(), horizontal) << size.width;
    EXPECT_EQ(traits->verticalSizeClass(), vertical) << size.height;
  }
}

// Only changes through the GTK scale fire ValueChanged, and each value sent is already held within
// the range.
TEST(Slider, EveryChangeOfTheUserSendsTheActionWithinTheRange) {
  UITEST_REQUIRE_DISPLAY();
  const auto slider = std::make_shared<ui::UISlider>();
  slider->setMinimumValue(0.5f);
  slider->setMaximumValue(2.0f);
  slider->setValue(1.0f);
  std::vector<float> seen;
  slider->addActionForControlEvents(
      [&seen](std::shared_ptr<foundation::NSObject> sender) {
        seen.push_back(std::dynamic_pointer_cast<ui::UISlider>(sender)->value());
      },
      ui::UIControlEvents::ValueChanged);
  auto* scale = dynamic_cast<Gtk::Scale*>(slider->widget());
  // 9.0 and 0.0 fall outside 0.5–2.0 and reach the action as 2.0 and 0.5, the ends of the range.
  for (const double value : {1.25, 1.5, 9.0, 0.0}) scale->set_value(value);
  EXPECT_EQ(seen, (std::vector<float>{1.25f, 1.5f, 2.0f, 0.5f})) << "values outside the range are held at its ends";
  // A value set by the program is clamped the same way but fires no ValueChanged.
  slider->setValue(3.0f);
  EXPECT_FLOAT_EQ(slider->value(), 2.0f);
  EXPECT_EQ(seen.size(), 4u) << "the program's own change sends nothing";
}

TEST(Button, CornerRadiusAndClippingReachTheWidget) {
  UITEST_REQUIRE_DISPLAY();
  const auto button = std::make_shared<ui::UIButton>();
  // The radius on the layer shows up in the view's CSS, and clipping becomes GTK overflow hidden.
  button->layer()->setCornerRadius(5.0);
  button->setClipsToBounds(true);
  EXPECT_NE(button->styleCss().find("border-radius: 5px"), std::string::npos) << button->styleCss();
  EXPECT_EQ(button->widget()->get_overflow(), Gtk::Overflow::HIDDEN);
  int clicks = 0;
  button->addActionForControlEvents([&clicks](auto) { ++clicks; }, ui::UIControlEvents::TouchUpInside);
  // Emitting clicked is delivered as TouchUpInside.
  g_signal_emit_by_name(button->widget()->gobj(), "clicked");
  EXPECT_EQ(clicks, 1);
}

TEST(Image, NamedPicturesComeFromTheBundleAndAreNoneWhenAbsentOrBroken) {
  UITEST_REQUIRE_DISPLAY();
  // imageNamed looks the name up in this temporary bundle, so "i7" finds i7.png written here.
  TemporaryBundle bundle;
  writePng(bundle.path() / "i7.png", 6, 3);
  std::ofstream(bundle.path() / "broken.png") << "not a picture";

  const auto picture = ui::UIImage::imageNamed("i7");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), (ui::CGSize{6, 3}));
  // A second lookup returns the same object, so pictures are kept by name once loaded.
  EXPECT_EQ(ui::UIImage::imageNamed("i7"), picture) << "a name is loaded once";
  EXPECT_FALSE(ui::UIImage::imageNamed("i7i")) << "absent";
  // A file exists for this name but does not decode, which also gives null.
  EXPECT_FALSE(ui::UIImage::imageNamed("broken")) << "undecodable";
  EXPECT_FALSE(ui::UIImage::imageNamed(""));

  const auto view = std::make_shared<ui::UIImageView>();
  view->setImage(picture);
  // The picture's texture becomes the GTK picture's paintable; setting null clears both the image
  // and the paintable.
  EXPECT_EQ(dynamic_cast<Gtk::Picture*>(view->widget())->get_paintable(), picture->texture());
  view->setImage(nullptr);
  EXPECT_FALSE(view->image());
  EXPECT_FALSE(dynamic_cast<Gtk::Picture*>(view->widget())->get_paintable()) << "none empties the view";
}

TEST(Color, PatternColourTilesThePictureAsTheViewsBackground) {
  UITEST_REQUIRE_DISPLAY();
  TemporaryBundle bundle;
  // The pattern colour turns into a CSS background url to the file in the bundle, repeated so that
  // it tiles.
  writePng(bundle.path() / "BACKROUND.png", 8, 8);
  const auto view = std::make_shared<ui::UIView>();
  view->setBackgroundColor(ui::UIColor::initWithPatternImage(ui::UIImage::imageNamed("BACKROUND")));
  const auto& css = view->styleCss();
  EXPECT_NE(css.find("url(\"file://" + (bundle.path() / "BACKROUND.png").string() + "\")"), std::string::npos) << css;
  EXPECT_NE(css.find("background-repeat: repeat"), std::string::npos) << css;
}
