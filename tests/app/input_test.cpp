// The main screen worked from the keyboard and the pointer under Xvfb (xdotool), and what a
// screen reader is told of it, read through GTK's accessibility API. A key does what the matching
// click does: the fifth cell is selected by a click, Enter and Space with the same results. On
// the web screen Tab walks a served page's links and leaves the page at either end.
// These tests give the window the X input focus, so they run alone (RUN_SERIAL).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>

#include "LocalHttpServer.h"
#include "RealInput.h"
#include "ScreenFixture.h"
#include "UiTestSupport.h"
#include "WebTestSupport.h"
#include "WebViewController.h"
#include "audio/AudioEngine.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserDefaults.h"
#include "interapp/ConnectionPanel.h"
#include "ui/UINavigationController.h"
#include "ui/UISlider.h"

namespace apptest {
namespace {

using uitest::pressKey;
using uitest::turnUntil;

/// GTK's check of an accessible property or state: empty when it holds, else what GTK found.
std::string fault(char* message) {
  std::string text = message ? message : "";
  g_free(message);
  return text;
}

/// The widget in the tree whose builder id is `id`, or none.
Gtk::Widget* widgetWithId(Gtk::Widget& top, const std::string& id) {
  if (const char* own = gtk_buildable_get_buildable_id(GTK_BUILDABLE(top.gobj())); own && id == own) return &top;
  for (auto* child = top.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = widgetWithId(*child, id)) return found;
  return nullptr;
}

class MainScreenInput : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    if (const auto why = uitest::realInputUnavailable(); !why.empty()) GTEST_SKIP() << why;
    audio::AudioEngine::shared().resetForTesting();
    showAtWidth(390);
    ASSERT_TRUE(turnUntil([&] { return cell(4)->get_mapped() && cell(4)->get_width() > 0; }));
    ASSERT_TRUE(uitest::waitForKeyboardFocus(window())) << "the window never got the keyboard focus";
    // Whatever GTK focused when the window appeared, Tab starts from the top of the window.
    window().unset_focus();
  }
  Gtk::Window& window() { return *window_->gtkWindow(); }
  Gtk::Widget* cell(long row) { return screen_->collectionView()->cellForItemAtIndexPath({0, row})->widget(); }
  Gtk::Widget* stopButton() { return widgetWithId(*screen_->view()->widget(), "stopButton"); }
  std::optional<std::string> stored() {
    const auto value = foundation::NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive");
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
  }
  /// Presses the key, waiting for the focus to move each time, until the widget has the focus;
  /// false after `presses` presses.
  bool pressUntilFocused(const char* key, Gtk::Widget* widget, int presses = 12) {
    for (int i = 0; i < presses && !widget->has_focus(); ++i) {
      Gtk::Widget* before = window().get_focus();
      if (!pressKey(window(), key)) return false;
      turnUntil([&] { return window().get_focus() != before; });
    }
    return widget->has_focus();
  }
  /// Whether screen readers are told the cell is the pressed one.
  bool pressed(long row) {
    screen_->collectionView()->layoutIfNeeded();
    return screen_->collectionView()->cellForItemAtIndexPath({0, row})->isAccessibilityPressed();
  }
};

/// How the user selects the fifth cell.
struct InputMethod {
  const char* name;
  const char* key;  // none: a pointer click
};

void PrintTo(const InputMethod& method, std::ostream* out) { *out << method.name; }

class SelectingTheFifthLoop : public MainScreenInput, public testing::WithParamInterface<InputMethod> {};

TEST_P(SelectingTheFifthLoop, PlaysS4StoresItAndLightsItsCell) {
  const auto& method = GetParam();
  if (!method.key) {
    ASSERT_TRUE(uitest::clickWidget(window(), *cell(4)));
  } else {
    // Tab reaches the grid's first cell; right, then down a row of three, is the fifth.
    ASSERT_TRUE(pressUntilFocused("Tab", cell(0), 1)) << "Tab did not reach a cell";
    ASSERT_TRUE(pressUntilFocused("Right", cell(1), 1));
    ASSERT_TRUE(pressUntilFocused("Down", cell(4), 1));
    EXPECT_TRUE(cell(4)->has_visible_focus());
    EXPECT_FALSE(screen_->player()) << "moving the focus plays nothing";
    ASSERT_TRUE(pressKey(window(), method.key));
  }
  ASSERT_TRUE(turnUntil([&] { return stored() == "s4"; })) << "s4 was never stored";
  const auto player = screen_->player();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(player->looping());
  EXPECT_EQ(std::filesystem::path(player->file()->url()->path()).filename(), "s4.wav");
  EXPECT_EQ(screen_->timePitch()->rate(), screen_->tempoSlider()->value());
  EXPECT_EQ(player->volume(), screen_->volumeSlider()->value());
  EXPECT_EQ(pictureOf(4), "i4i");
  EXPECT_EQ(pictureOf(3), "i3");
  EXPECT_TRUE(pressed(4));
  EXPECT_FALSE(pressed(3));
}

INSTANTIATE_TEST_SUITE_P(InputMethods, SelectingTheFifthLoop,
                         testing::Values(InputMethod{"click", nullptr}, InputMethod{"Enter", "Return"},
                                         InputMethod{"Space", "space"}),
                         [](const testing::TestParamInfo<InputMethod>& info) { return std::string(info.param.name); });

TEST_F(MainScreenInput, TabReachesEveryControlInOrderAndTheKeysWorkThem) {
  const bool withPanel = useJackServer();
  if (withPanel) {
    // The controller, made at this launch, puts its panel on the window on a later turn.
    delegate_->busController();
    screen_->viewWillAppear(false);
    ASSERT_TRUE(turnUntil([&] { return window_->edgePanel() && window_->edgePanel()->get_mapped(); }));
  }
  // One round of Tab: from the grid's cell through the controls (and the panel's tab, wherever
  // GTK puts it among them) back to the cell.
  std::vector<Gtk::Widget*> round;
  while (round.size() < 12) {
    Gtk::Widget* before = window().get_focus();
    ASSERT_TRUE(pressKey(window(), "Tab"));
    ASSERT_TRUE(turnUntil([&] { return window().get_focus() != before; })) << "Tab moved nothing after " << round.size();
    if (!round.empty() && window().get_focus() == round.front()) break;
    round.push_back(window().get_focus());
  }
  Gtk::Widget* tab = nullptr;
  std::vector<Gtk::Widget*> screenStops;
  for (auto* stop : round) {
    if (withPanel && stop->is_ancestor(*window_->edgePanel())) {
      tab = stop;
    } else {
      screenStops.push_back(stop);
    }
  }
  const auto first = std::find(screenStops.begin(), screenStops.end(), cell(0));
  ASSERT_NE(first, screenStops.end()) << "Tab never reached a cell";
  std::rotate(screenStops.begin(), first, screenStops.end());
  EXPECT_EQ(screenStops, (std::vector<Gtk::Widget*>{cell(0), screen_->tempoSlider()->widget(),
                                                    screen_->volumeSlider()->widget(), stopButton(),
                                                    screen_->webBtn()->widget()}));
  if (withPanel) {
    ASSERT_TRUE(dynamic_cast<Gtk::Button*>(tab)) << "Tab never reached the panel's tab";
  }

  // The tempo slider moves with the arrow keys and sends its action as a drag does.
  screen_->collectionViewDidSelectItemAtIndexPath(*screen_->collectionView(), ui::NSIndexPath::indexPathForItemInSection(4, 0));
  ASSERT_TRUE(pressUntilFocused("Tab", screen_->tempoSlider()->widget()));
  const float before = screen_->tempoSlider()->value();
  ASSERT_TRUE(pressKey(window(), "Right"));
  ASSERT_TRUE(turnUntil([&] { return screen_->tempoSlider()->value() > before; }));
  EXPECT_EQ(screen_->timePitch()->rate(), screen_->tempoSlider()->value());

  // Space on Stop stops the loop, clears the stored name and unlights the cell.
  ASSERT_TRUE(pressUntilFocused("Tab", stopButton()));
  ASSERT_TRUE(pressKey(window(), "space"));
  ASSERT_TRUE(turnUntil([&] { return !stored(); })) << "Space on Stop left the name stored";
  EXPECT_FALSE(screen_->player()->isPlaying());
  EXPECT_EQ(pictureOf(4), "i4");
  EXPECT_FALSE(pressed(4));

  if (withPanel) {
    // The panel's tab opens and closes the details with Space, as a click does.
    auto* panel = dynamic_cast<interapp::ConnectionPanel*>(window_->edgePanel());
    ASSERT_TRUE(panel);
    ASSERT_TRUE(pressUntilFocused("Tab", tab));
    ASSERT_TRUE(pressKey(window(), "space"));
    EXPECT_TRUE(turnUntil([&] { return panel->isExpanded(); }));
  }
}

/// A step of a keyboard walk: the key, and where the focus must then be and stay.
struct FocusStep {
  const char* key;
  std::function<bool()> arrived;
  const char* where;
};

/// Whether the link with this id is the focused element of the page, and the page has GTK's focus.
std::function<bool()> onLink(web::WKWebView& page, const char* id) {
  return [&page, id] {
    return page.widget()->has_focus() && webtest::evaluate(page, "document.activeElement ? document.activeElement.id : ''") == id;
  };
}

std::function<bool()> on(Gtk::Widget& widget) {
  return [&widget] { return widget.has_focus(); };
}

/// Presses each step's key, waiting until the focus has arrived; a round trip to the page's
/// process then lets anything the engine still has to say about that key come in, and the focus
/// must still be there (a second move would show only then).
void walk(Gtk::Window& window, web::WKWebView& page, std::initializer_list<FocusStep> steps) {
  int index = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "step " << index++ << ": " << step.key << " to " << step.where);
    ASSERT_TRUE(pressKey(window, step.key));
    ASSERT_TRUE(turnUntil(step.arrived)) << step.key << " did not reach " << step.where;
    webtest::evaluate(page, "0");
    ASSERT_TRUE(step.arrived()) << "the focus did not stay on " << step.where;
  }
}

constexpr const char* kTwoLinks =
    "<html><body><p>Vantrel</p><a id=\"one\" href=\"/one\">one</a> <a id=\"two\" href=\"/two\">two</a></body></html>";

TEST_F(MainScreenInput, TheWebScreenIsWorkedFromTheKeyboardAndTabLeavesThePageAtItsEnds) {
  webtest::LocalHttpServer server;
  server.page("/", kTwoLinks);
  pointWebScreensAt(server.url("/"));
  const auto navigation = screen_->navigationController();
  ASSERT_TRUE(pressUntilFocused("Tab", screen_->webBtn()->widget()));
  ASSERT_TRUE(pressKey(window(), "Return"));
  ASSERT_TRUE(turnUntil([&] { return navigation->topViewController() != screen_; })) << "Enter did not open the web screen";
  const auto web = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
  ASSERT_TRUE(web);
  web::WKWebView& page = *web->webView();
  Gtk::Widget& back = *navigation->navigationBar()->backButton();
  // The focus left with the main screen's button and lands on the back control.
  ASSERT_TRUE(turnUntil(on(back))) << "the back control did not take the focus";
  ASSERT_TRUE(turnUntil([&] { return webtest::evaluate(page, "document.getElementById('two') !== null") == "true"; }))
      << "the page did not load";

  // With only Back and the page: Tab from Back goes into the page (the page itself, whose keys
  // scroll it), walks its links and, past the last, comes out to Back; Shift+Tab before the
  // first link comes out to Back the other way; Ctrl+Shift+Tab, GTK's key for leaving a widget
  // that keeps Tab, leaves from inside the page too.
  walk(window(), page,
       {{"Tab", on(*page.widget()), "the page"}, {"Tab", onLink(page, "one"), "link one"},
        {"Tab", onLink(page, "two"), "link two"}, {"Tab", on(back), "Back"},
        {"Tab", on(*page.widget()), "the page"}, {"Tab", onLink(page, "one"), "link one"},
        {"shift+Tab", on(back), "Back"},
        {"Tab", on(*page.widget()), "the page"}, {"Tab", onLink(page, "one"), "link one"},
        {"ctrl+shift+Tab", on(back), "Back"}});
  if (HasFatalFailure()) return;

  ASSERT_TRUE(pressKey(window(), "space"));
  EXPECT_TRUE(turnUntil([&] { return navigation->topViewController() == screen_; })) << "Space on Back did not return";
  ui::UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

TEST_F(MainScreenInput, TabLeavesAPageForTheControlOnEitherSideOfIt) {
  // A page between two controls: leaving it forward and backward reaches the neighbour on that
  // side, and Shift+Tab walks the page's links backwards.
  webtest::LocalHttpServer server;
  server.page("/", kTwoLinks);
  Gtk::Window own;
  Gtk::Box row(Gtk::Orientation::HORIZONTAL);
  Gtk::Button before("before"), after("after");
  const auto page = std::make_shared<web::WKWebView>();
  row.append(before);
  row.append(*page->widget());
  row.append(after);
  own.set_child(row);
  own.set_default_size(500, 200);
  own.present();
  page->loadRequest(*foundation::NSURLRequest::initWithURL(foundation::NSURL::initWithString(server.url("/"))));
  ASSERT_TRUE(uitest::waitForKeyboardFocus(own));
  ASSERT_TRUE(turnUntil([&] { return webtest::evaluate(*page, "document.getElementById('two') !== null") == "true"; }))
      << "the page did not load";
  before.grab_focus();
  walk(own, *page,
       {{"Tab", on(*page->widget()), "the page"}, {"Tab", onLink(*page, "one"), "link one"},
        {"Tab", onLink(*page, "two"), "link two"}, {"Tab", on(after), "the control after the page"},
        {"shift+Tab", on(*page->widget()), "the page"}, {"shift+Tab", onLink(*page, "two"), "link two"},
        {"shift+Tab", onLink(*page, "one"), "link one"}, {"shift+Tab", on(before), "the control before the page"}});
}

TEST_F(MainScreenInput, ScreenReadersHearNamedCellsSlidersAndPanel) {
  const auto check = [](Gtk::Widget* widget, const char* label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(fault(gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label)), "");
  };
  // A cell is named as its picture numbers it, after its loop (s4 shows 4).
  for (const long row : {0L, 4L, 32L}) {
    Gtk::Widget* widget = cell(row);
    check(widget, ("Loop " + std::to_string(row)).c_str());
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget->gobj())), GTK_ACCESSIBLE_ROLE_BUTTON);
  }
  screen_->collectionViewDidSelectItemAtIndexPath(*screen_->collectionView(), ui::NSIndexPath::indexPathForItemInSection(4, 0));
  screen_->collectionView()->layoutIfNeeded();
  EXPECT_EQ(fault(gtk_test_accessible_check_state(GTK_ACCESSIBLE(cell(4)->gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                                                  GTK_ACCESSIBLE_TRISTATE_TRUE)), "");
  EXPECT_EQ(fault(gtk_test_accessible_check_state(GTK_ACCESSIBLE(cell(5)->gobj()), GTK_ACCESSIBLE_STATE_PRESSED,
                                                  GTK_ACCESSIBLE_TRISTATE_FALSE)), "");

  // The sliders by name, with their values.
  for (const auto& [slider, name] : {std::pair{screen_->tempoSlider(), "Tempo"}, std::pair{screen_->volumeSlider(), "Volume"}}) {
    check(slider->widget(), name);
    EXPECT_EQ(fault(gtk_test_accessible_check_property(GTK_ACCESSIBLE(slider->widget()->gobj()),
                                                       GTK_ACCESSIBLE_PROPERTY_VALUE_NOW, double(slider->value()))), "")
        << name;
  }
  screen_->volumeSlider()->setValue(0.25f);
  EXPECT_EQ(fault(gtk_test_accessible_check_property(GTK_ACCESSIBLE(screen_->volumeSlider()->widget()->gobj()),
                                                     GTK_ACCESSIBLE_PROPERTY_VALUE_NOW, 0.25)), "");

  // The connection panel and its tab in words; the tab tells whether the details are out.
  interapp::ConnectionPanel panel(interapp::ConnectionPanelPosition::Right);
  check(&panel, "Inter-app audio connections");
  auto* tab = panel.get_first_child();
  check(tab, "Inter-app audio");
  panel.setExpanded(true);
  EXPECT_EQ(fault(gtk_test_accessible_check_state(GTK_ACCESSIBLE(tab->gobj()), GTK_ACCESSIBLE_STATE_EXPANDED, TRUE)), "");
  check(screen_->navigationController()->navigationBar()->backButton(), "Back");
}

}  // namespace
}  // namespace apptest
