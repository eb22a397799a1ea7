#pragma once
// View classes a storyboard can name, each made by a factory. Platform layers add their own
// (the web layer adds WKWebView) without the UI layer depending on them.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Gtk { class Widget; }

namespace ui {

class UIView;

/// What a storyboard says about one of its views.
struct UIViewDeclaration {
  /// The object's id in the storyboard.
  std::string identifier;
  /// The class named, e.g. "UISlider".
  std::string className;
  /// The element's other attributes ("minimumValue" -> "0.5").
  std::map<std::string, std::string> attributes;
  /// The widget the storyboard built for the id. A factory either wraps it (the view's widget is
  /// this one) or makes its own widget, which the storyboard then puts inside it (a Gtk::Box).
  Gtk::Widget* widget = nullptr;

  /// The attribute as a number, or the fallback when it is absent or not a number.
  double number(const std::string& name, double fallback) const;
};

/// Makes a view from its storyboard description; none when that does not suit the class (wrong widget).
using UIViewFactory = std::function<std::shared_ptr<UIView>(const UIViewDeclaration& declared)>;

/// Adds (or replaces) the class under the name.
void registerViewClass(const std::string& className, UIViewFactory factory);
/// The factory of the class, or an empty function when no class has the name.
UIViewFactory viewClassFactory(const std::string& className);

}  // namespace ui

/// Registers a view class made without arguments from its own widget, e.g.
/// UI_REGISTER_VIEW_CLASS(WKWebView, [] { return std::make_shared<web::WKWebView>(); }).
#define UI_REGISTER_VIEW_CLASS(NAME, MAKE)                                                    \
  namespace {                                                                              \
  [[maybe_unused]] const bool uiViewClassRegistered_##NAME = [] {                          \
    ::ui::registerViewClass(#NAME, [](const ::ui::UIViewDeclaration&) -> std::shared_ptr<::ui::UIView> { \
      return (MAKE)();                                                                     \
    });                                                                                    \
    return true;                                                                           \
  }();                                                                                     \
  }
