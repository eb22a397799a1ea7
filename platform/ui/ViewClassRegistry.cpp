#include "ViewClassRegistry.h"

#include <gtkmm.h>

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

struct Registry {
  std::mutex mutex;
  std::map<std::string, UIViewFactory> factories;
};

/// The platform's own classes wrap the widget the storyboard built for them, when it is of the
/// right kind; UICollectionView makes its own scrolled widget.
std::map<std::string, UIViewFactory> builtInClasses() {
  return {
      {"UIView", [](const UIViewSpec& spec) { return std::make_shared<UIView>(spec.widget); }},
      {"UICollectionViewCell",
       [](const UIViewSpec& spec) { return std::make_shared<UICollectionViewCell>(spec.widget); }},
      {"UIImageView",
       [](const UIViewSpec& spec) -> std::shared_ptr<UIView> {
         auto* picture = dynamic_cast<Gtk::Picture*>(spec.widget);
         return picture ? std::make_shared<UIImageView>(picture) : nullptr;
       }},
      {"UIButton",
       [](const UIViewSpec& spec) -> std::shared_ptr<UIView> {
         auto* button = dynamic_cast<Gtk::Button*>(spec.widget);
         return button ? std::make_shared<UIButton>(button) : nullptr;
       }},
      {"UISlider",
       [](const UIViewSpec& spec) -> std::shared_ptr<UIView> {
         auto* scale = dynamic_cast<Gtk::Scale*>(spec.widget);
         if (!scale) return nullptr;
         auto slider = std::make_shared<UISlider>(scale);
         const double minimum = spec.number("minimumValue", 0.0);
         const double maximum = spec.number("maximumValue", 1.0);
         if (!(maximum > minimum)) return nullptr;
         scale->set_range(minimum, maximum);
         slider->setValue(static_cast<float>(spec.number("value", minimum)));
         return slider;
       }},
      {"UIScrollView",
       [](const UIViewSpec& spec) -> std::shared_ptr<UIView> {
         auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(spec.widget);
         return scrolled ? std::make_shared<UIScrollView>(scrolled) : nullptr;
       }},
      {"UICollectionView",
       [](const UIViewSpec& spec) -> std::shared_ptr<UIView> {
         auto layout = std::make_shared<UICollectionViewFlowLayout>();
         layout->minimumLineSpacing = spec.number("minimumLineSpacing", layout->minimumLineSpacing);
         layout->minimumInteritemSpacing = spec.number("minimumInteritemSpacing", layout->minimumInteritemSpacing);
         layout->itemSize = {spec.number("itemWidth", layout->itemSize.width),
                             spec.number("itemHeight", layout->itemSize.height)};
         layout->sectionInset = {spec.number("insetTop", 0), spec.number("insetLeft", 0),
                                 spec.number("insetBottom", 0), spec.number("insetRight", 0)};
         return UICollectionView::create(layout);
       }},
  };
}

Registry& registry() {
  static Registry* instance = [] {
    auto* r = new Registry;
    r->factories = builtInClasses();
    return r;
  }();
  return *instance;
}

}  // namespace

double UIViewSpec::number(const std::string& name, double fallback) const {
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
  r.factories[className] = std::move(factory);
}

UIViewFactory viewClassFactory(const std::string& className) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.factories.find(className);
  return it == r.factories.end() ? UIViewFactory() : it->second;
}

}  // namespace ui
