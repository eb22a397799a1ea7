/*
 * Keeps a process-wide, mutex-guarded map from a storyboard class name to a view factory, filled
 * with the platform's built-in classes on first use. registerViewClass adds or replaces an entry,
 * and viewClassFactory returns a copy of one, or an empty function. Most built-in factories wrap
 * the widget the storyboard made when it is of the matching GTK type and return null otherwise,
 * which tells the caller the declaration does not suit the class. Numeric settings are read
 * through UIViewDeclaration::number, which falls back to defaults.
 */
#include "ViewClassRegistry.h"

#include <gtkmm/button.h>
#include <gtkmm/picture.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <mutex>

#include "UIButton.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIImageView.h"
#include "UIScrollView.h"
#include "UISlider.h"
#include "UIView.h"

namespace ui {

namespace {

// The mutex serialises every read and write of factories.
struct Registry {
  std::mutex mutex;
  std::map<std::string, UIViewFactory> factories;
};

/// The platform's own classes wrap the widget the storyboard built for them, when it is of the
/// right kind; UICollectionView makes its own scrolled widget.
std::map<std::string, UIViewFactory> builtInClasses() {
  return {
      {"UIView", [](const UIViewDeclaration& declared) { return std::make_shared<UIView>(declared.widget); }},
      {"UICollectionViewCell",
       [](const UIViewDeclaration& declared) { return std::make_shared<UICollectionViewCell>(declared.widget); }},
      {"UIImageView",
       [](const UIViewDeclaration& declared) -> std::shared_ptr<UIView> {
         // dynamic_cast gives null for a widget of another kind, so this factory returns null for
         // it.
         auto* picture = dynamic_cast<Gtk::Picture*>(declared.widget);
         return picture ? std::make_shared<UIImageView>(picture) : nullptr;
       }},
      {"UIButton",
       [](const UIViewDeclaration& declared) -> std::shared_ptr<UIView> {
         auto* button = dynamic_cast<Gtk::Button*>(declared.widget);
         return button ? std::make_shared<UIButton>(button) : nullptr;
       }},
      {"UISlider",
       [](const UIViewDeclaration& declared) -> std::shared_ptr<UIView> {
         auto* scale = dynamic_cast<Gtk::Scale*>(declared.widget);
         if (!scale) return nullptr;
         auto slider = std::make_shared<UISlider>(scale);
         const double minimum = declared.number("minimumValue", 0.0);
         const double maximum = declared.number("maximumValue", 1.0);
         // The negated comparison also rejects NaN bounds; equal bounds, such as minimum 1 and
         // maximum 1, give no slider.
         if (!(maximum > minimum)) return nullptr;
         slider->setRange(static_cast<float>(minimum), static_cast<float>(maximum));
         // The value defaults to the minimum and is set after the range.
         slider->setValue(static_cast<float>(declared.number("value", minimum)));
         return slider;
       }},
      {"UIScrollView",
       [](const UIViewDeclaration& declared) -> std::shared_ptr<UIView> {
         auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(declared.widget);
         return scrolled ? std::make_shared<UIScrollView>(scrolled) : nullptr;
       }},
      {"UICollectionView",
       [](const UIViewDeclaration& declared) -> std::shared_ptr<UIView> {
         // The declared widget is not used; each layout field keeps the flow layout's default
         // unless its attribute is present, and the insets default to 0.
         auto layout = std::make_shared<UICollectionViewFlowLayout>();
         layout->minimumLineSpacing = declared.number("minimumLineSpacing", layout->minimumLineSpacing);
         layout->minimumInteritemSpacing = declared.number("minimumInteritemSpacing", layout->minimumInteritemSpacing);
         layout->itemSize = {declared.number("itemWidth", layout->itemSize.width),
                             declared.number("itemHeight", layout->itemSize.height)};
         layout->sectionInset = {declared.number("insetTop", 0), declared.number("insetLeft", 0),
                                 declared.number("insetBottom", 0), declared.number("insetRight", 0)};
         return UICollectionView::create(layout);
       }},
  };
}

Registry& registry() {
  // The static local is initialised once, even with concurrent first calls; the registry is never
  // deleted in this file, so the map stays valid for the whole run.
  static Registry* instance = [] {
    auto* r = new Registry;
    r->factories = builtInClasses();
    return r;
  }();
  return *instance;
}

}  // namespace

// For example, "0.5" gives 0.5, "0.5x" stops at 'x' and gives the fallback, and an empty string
// leaves end at text and gives the fallback.
double UIViewDeclaration::number(const std::string& name, double fallback) const {
  const auto it = attributes.find(name);
  if (it == attributes.end()) return fallback;
  const char* text = it->second.c_str();
  char* end = nullptr;
  // Storyboard numbers use a dot whatever the user's locale.
  const double value = g_ascii_strtod(text, &end);
  return (end != text && *end == '\0') ? value : fallback;
}

void registerViewClass(const std::string& className, UIViewFactory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Assigning through the index operator replaces any existing entry, built-in classes included.
  r.factories[className] = std::move(factory);
}

UIViewFactory viewClassFactory(const std::string& className) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.factories.find(className);
  // The factory is returned as a copy, so the caller can run it after the lock is released.
  return it == r.factories.end() ? UIViewFactory() : it->second;
}

}  // namespace ui
