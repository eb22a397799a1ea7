// Loading storyboards: views, outlets and actions connected before viewDidLoad; every fault of
// the file or of the classes it names is an error that names it.
#include <gtkmm/scale.h>

#include <fstream>

#include "StoryboardFixture.h"
#include "UiTestSupport.h"
#include "ui/UIImageView.h"
#include "ui/UIStoryboard.h"
#include "ui/ViewClassRegistry.h"

using namespace uitest;

namespace {

// Parses the probe text under the name "Probe" and instantiates its initial scene. A parse failure
// is reported with the error's description and yields null. Passing keep holds the storyboard
// beyond this call.
std::shared_ptr<ProbeController> loadProbe(std::shared_ptr<ui::UIStoryboard>* keep = nullptr) {
  foundation::NSErrorPtr error;
  auto storyboard = ui::UIStoryboard::storyboardWithContents(probeStoryboard(), "Probe", &error);
  EXPECT_TRUE(storyboard) << (error ? error->localizedDescription() : "");
  if (!storyboard) return nullptr;
  if (keep) *keep = storyboard;
  // The cast gives null if instantiation fails or produces a class other than ProbeController.
  return std::dynamic_pointer_cast<ProbeController>(storyboard->instantiateInitialViewController(&error));
}

}  // namespace

// The order of checks is the point. The outlets are read as empty before view() is first called,
// and viewDidLoad's record is read afterwards, showing that connection happens while the view
// loads and before viewDidLoad runs.
TEST(Storyboard, ConnectsOutletsBeforeViewDidLoadAndBuildsTheViewTree) {
  UITEST_REQUIRE_DISPLAY();
  const auto probe = loadProbe();
  ASSERT_TRUE(probe);
  EXPECT_FALSE(probe->grid_) << "outlets are connected when the view loads, not before";
  const auto root = probe->view();
  EXPECT_TRUE(probe->outletsAtViewDidLoad);
  ASSERT_TRUE(probe->slider_);
  EXPECT_FLOAT_EQ(probe->slider_->minimumValue(), 0.25f);
  EXPECT_FLOAT_EQ(probe->slider_->maximumValue(), 4.0f);
  EXPECT_FLOAT_EQ(probe->slider_->value(), 1.5f);
  // The panel (tag 7) sits between the root and the slider, whose widget is two boxes down.
  const auto panel = root->viewWithTag(7);
  ASSERT_TRUE(panel);
  // Exactly two subviews are expected. The unnamed box around the scale gets no view, so the
  // slider counts as a direct subview of the panel, followed by the button in widget order.
  ASSERT_EQ(panel->subviews().size(), 2u);
  EXPECT_EQ(panel->subviews()[0], probe->slider_);
  EXPECT_EQ(panel->subviews()[1], probe->button_);
  EXPECT_EQ(probe->grid_->superview(), root);

  // The storyboard's style sheet reaches the widgets.
  int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
  // A horizontal measure with no height limit gives the button's minimum width. The 77 comes from
  // the min-width rule for .probe-panel > button in the storyboard's style element.
  probe->button_->widget()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline,
                                    naturalBaseline);
  EXPECT_GE(minimum, 77);
}

TEST(Storyboard, ActionsReachTheControllerWithTheControlAsSender) {
  UITEST_REQUIRE_DISPLAY();
  auto probe = loadProbe();
  ASSERT_TRUE(probe);
  probe->view();
  // What the user's drag does: the scale's own value changes.
  auto* scale = dynamic_cast<Gtk::Scale*>(probe->slider_->widget());
  ASSERT_TRUE(scale);
  // Two distinct values give two valueChanged actions, and each records the same UISlider that the
  // outlet holds.
  scale->set_value(2.0);
  scale->set_value(3.0);
  ASSERT_EQ(probe->sliderSenders.size(), 2u) << "every change sends the action";
  EXPECT_EQ(probe->sliderSenders[0], probe->slider_);
  EXPECT_FLOAT_EQ(probe->slider_->value(), 3.0f);

  // A change through the slider view, rather than through its widget, must leave the sender count
  // at 2.
  probe->slider_->setValue(1.0f);
  EXPECT_EQ(probe->sliderSenders.size(), 2u) << "a change made by the program sends nothing";

  // What a press and release on the button gives.
  g_signal_emit_by_name(probe->button_->widget()->gobj(), "clicked");
  ASSERT_EQ(probe->buttonSenders.size(), 1u);
  EXPECT_EQ(probe->buttonSenders[0], probe->button_);

  // A control that outlives its screen sends into nothing.
  const auto button = probe->button_;
  // This drops the test's reference to the controller. The emit that follows asserts nothing; the
  // test only requires that it runs without crashing.
  probe.reset();
  g_signal_emit_by_name(button->widget()->gobj(), "clicked");
}

TEST(Storyboard, CellPrototypeMakesNewCellsWithThePictureViewAtDepth) {
  UITEST_REQUIRE_DISPLAY();
  const auto probe = loadProbe();
  ASSERT_TRUE(probe);
  probe->view();
  // Two dequeues for different index paths must yield two distinct cells, each built from the
  // probeCell prototype.
  const auto first = probe->grid_->dequeueReusableCellWithReuseIdentifierForIndexPath("probeCell", {0, 0});
  const auto second = probe->grid_->dequeueReusableCellWithReuseIdentifierForIndexPath("probeCell", {0, 1});
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->reuseIdentifier(), "probeCell");
  // Tag 1 is the UIImageView over the picture widget, found through the nested boxes. No view in
  // the cell carries tag 2.
  EXPECT_TRUE(std::dynamic_pointer_cast<ui::UIImageView>(first->viewWithTag(1)));
  EXPECT_FALSE(first->viewWithTag(2));
  EXPECT_FALSE(probe->grid_->dequeueReusableCellWithReuseIdentifierForIndexPath("otherCell", {0, 0}))
      << "an identifier without a prototype gives no cell";
}

// One broken storyboard. from is replaced by to in the probe text, and the resulting error's
// description must contain named.
struct FaultCase {
  const char* fault;
  const char* from;
  const char* to;
  const char* named;  // the message names this
};

// Lets gtest show a case by its fault text instead of dumping the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault; }

class StoryboardFault : public testing::TestWithParam<FaultCase> {};

// Faults are sought in three stages, tried in order: parsing the text, validating the controller
// classes, and loading the initial controller's view. Each stage runs only if the earlier ones
// succeeded, so the first stage to fail is the one that fills error.
TEST_P(StoryboardFault, IsAnErrorThatNamesIt) {
  UITEST_REQUIRE_DISPLAY();
  const auto& c = GetParam();
  foundation::NSErrorPtr error;
  const auto storyboard = ui::UIStoryboard::storyboardWithContents(probeStoryboard(c.from, c.to), "Probe", &error);
  bool failed = !storyboard;
  if (!failed) failed = !storyboard->validateControllers(&error);
  if (!failed) {
    // Only building the views can tell that an outlet's view is of the wrong class.
    const auto controller = storyboard->instantiateInitialViewController(&error);
    ASSERT_TRUE(controller);
    failed = !storyboard->loadViewOfController(*controller, &error);
  }
  ASSERT_TRUE(failed) << c.fault << " went unnoticed";
  ASSERT_TRUE(error);
  // Every fault must come from the storyboard's error domain and must name both the faulty item
  // and Probe.storyboard, which is built from the "Probe" name passed at load.
  EXPECT_EQ(error->domain(), ui::UIStoryboard::kErrorDomain);
  EXPECT_NE(error->localizedDescription().find(c.named), std::string::npos)
      << c.fault << ": " << error->localizedDescription();
  EXPECT_NE(error->localizedDescription().find("Probe.storyboard"), std::string::npos);
}

// Each row swaps one fragment. An empty to deletes it, as with the unconnected button outlet and
// the removed closing tag. In the wrong-widget case the message must name the widget class,
// GtkButton, rather than the view class.
INSTANTIATE_TEST_SUITE_P(
    Faults, StoryboardFault,
    testing::Values(
        FaultCase{"unknown controller class", "class=\"DetailController\"", "class=\"NoSuchController\"",
                  "NoSuchController"},
        FaultCase{"outlet the class lacks", "property=\"grid\"", "property=\"gird\"", "gird"},
        FaultCase{"outlet left unconnected", "<outlet property=\"button\" destination=\"button\"/>", "",
                  "\"button\""},
        FaultCase{"unknown action", "selector=\"buttonPressed:\"", "selector=\"buttonPresed:\"", "buttonPresed:"},
        FaultCase{"unknown event", "event=\"touchUpInside\"", "event=\"touchDown\"", "touchDown"},
        FaultCase{"unknown view class", "class=\"UISlider\"", "class=\"UIKnob\"", "UIKnob"},
        FaultCase{"view without a widget", "<view id=\"panel\"", "<view id=\"panle\"", "panle"},
        FaultCase{"outlet to a view of the wrong class", "<outlet property=\"slider\" destination=\"slider\"/>",
                  "<outlet property=\"slider\" destination=\"button\"/>", "slider"},
        FaultCase{"control class on the wrong widget", "<view id=\"button\" class=\"UIButton\"/>",
                  "<view id=\"button\" class=\"UISlider\"/>", "GtkButton"},
        FaultCase{"segue to a missing scene", "destination=\"detail\"", "destination=\"detial\"", "detial"},
        FaultCase{"missing initial scene", "initialScene=\"probe\"", "initialScene=\"prob\"", "prob"},
        FaultCase{"malformed XML", "</storyboard>", "", "storyboard"},
        FaultCase{"unknown element", "<view id=\"root\" class=\"UIView\"/>",
                  "<view id=\"root\" class=\"UIView\"/><frame/>", "frame"},
        FaultCase{"tag that is no number", "tag=\"7\"", "tag=\"seven\"", "seven"},
        FaultCase{"broken widget tree", "<object class=\"GtkBox\" id=\"panel\">",
                  "<object class=\"GtkNoSuchWidget\" id=\"panel\">", "GtkNoSuchWidget"}),
    [](const testing::TestParamInfo<FaultCase>& info) {
      // Builds the test name from the fault text by turning each non-alphanumeric character into
      // an underscore, so "unknown view class" becomes unknown_view_class.
      std::string name;
      for (const char* c = info.param.fault; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(Storyboard, AClassThatIsNoViewControllerIsRefused) {
  UITEST_REQUIRE_DISPLAY();
  // PlainObject builds a plain NSObject. Parsing with the detail scene renamed to it still
  // succeeds, and only validateControllers is expected to notice that it is not a view controller.
  foundation::registerClass("PlainObject", [](const void*) { return std::make_shared<foundation::NSObject>(); });
  foundation::NSErrorPtr error;
  const auto storyboard = ui::UIStoryboard::storyboardWithContents(
      probeStoryboard("class=\"DetailController\"", "class=\"PlainObject\""), "Probe", &error);
  ASSERT_TRUE(storyboard);
  EXPECT_FALSE(storyboard->validateControllers(&error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("PlainObject"), std::string::npos);
}

TEST(Storyboard, MissingFileIsAnErrorNamingIt) {
  UITEST_REQUIRE_DISPLAY();
  // The temporary bundle becomes the main bundle and starts empty, so the first lookup of Main
  // fails.
  TemporaryBundle bundle;
  foundation::NSErrorPtr error;
  EXPECT_FALSE(ui::UIStoryboard::storyboardWithName("Main", nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_NE(error->localizedDescription().find("Main.storyboard"), std::string::npos);

  // Once Main.storyboard is written into that directory, the same call with a null bundle finds it
  // there.
  std::ofstream(bundle.path() / "Main.storyboard") << probeStoryboard();
  EXPECT_TRUE(ui::UIStoryboard::storyboardWithName("Main", nullptr, &error)) << "read from the main bundle";
}
