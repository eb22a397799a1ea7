#include "UIView.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/overlay.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <sstream>

#include "UIColor.h"

namespace ui {

void CALayer::setCornerRadius(CGFloat radius) {
  cornerRadius_ = radius;
  owner_.applyStyle();
}

UIView::UIView(Gtk::Widget* widget) : widget_(widget ? widget : Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL)) {
  // The view keeps its widget alive for as long as it exists, whether or not a parent widget
  // also holds it; a floating reference (a new managed widget) becomes the view's own.
  g_object_ref_sink(widget_->gobj());
}

UIView::~UIView() {
  if (styleProvider_) widget_->get_style_context()->remove_provider(styleProvider_);
  g_object_unref(widget_->gobj());
}

std::shared_ptr<UIView> UIView::viewWithTag(NSInteger tag) {
  if (tag_ == tag) return std::static_pointer_cast<UIView>(shared_from_this());
  for (const auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
  // A widget already placed (a storyboard's widget tree) stays where it is; a loose one is put
  // into this view's widget when that widget can hold children.
  Gtk::Widget* child = view->widget();
  if (!child->get_parent()) {
    if (auto* box = dynamic_cast<Gtk::Box*>(widget_)) {
      box->append(*child);
    } else if (auto* overlay = dynamic_cast<Gtk::Overlay*>(widget_)) {
      overlay->add_overlay(*child);
    }
  }
  subviews_.push_back(std::move(view));
}

void UIView::removeFromSuperview() {
  const auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  Gtk::Widget* parentWidget = widget_->get_parent();
  if (parentWidget == parent->widget()) {
    if (auto* box = dynamic_cast<Gtk::Box*>(parentWidget)) {
      box->remove(*widget_);
    } else if (auto* overlay = dynamic_cast<Gtk::Overlay*>(parentWidget)) {
      overlay->remove_overlay(*widget_);
    }
  }
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
  backgroundColor_ = std::move(color);
  applyStyle();
}

void UIView::setHidden(bool hidden) { widget_->set_visible(!hidden); }

bool UIView::isHidden() const { return !widget_->get_visible(); }

void UIView::setUserInteractionEnabled(bool enabled) { widget_->set_can_target(enabled); }

bool UIView::isUserInteractionEnabled() const { return widget_->get_can_target(); }

void UIView::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  // With a corner radius, GTK clips the children to the rounded border box.
  widget_->set_overflow(clips ? Gtk::Overflow::HIDDEN : Gtk::Overflow::VISIBLE);
  applyStyle();
}

std::shared_ptr<CALayer> UIView::layer() {
  if (!layer_) layer_ = std::make_shared<CALayer>(*this);
  return layer_;
}

CGRect UIView::bounds() const {
  return {{0, 0}, {static_cast<CGFloat>(widget_->get_width()), static_cast<CGFloat>(widget_->get_height())}};
}

void UIView::setAccessibilityLabel(const std::string& label) {
  accessibilityLabel_ = label;
  auto* accessible = GTK_ACCESSIBLE(widget_->gobj());
  if (label.empty()) {
    gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL);
  } else {
    gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
  }
}

void UIView::applyStyle() {
  std::ostringstream css;
  const CGFloat radius = layer_ ? layer_->cornerRadius() : 0;
  if (radius > 0) css << "border-radius: " << radius << "px; ";
  if (backgroundColor_) css << backgroundColor_->cssBackground();
  const std::string declarations = css.str();
  // A provider attached to this widget alone styles this widget alone, never its children.
  styleCss_ = declarations.empty() ? std::string() : "* { " + declarations + "}";
  if (!styleProvider_ && !styleCss_.empty()) {
    styleProvider_ = Gtk::CssProvider::create();
    widget_->get_style_context()->add_provider(styleProvider_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  }
  if (styleProvider_) styleProvider_->load_from_data(styleCss_);
}

}  // namespace ui
