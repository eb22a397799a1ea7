#pragma once
// A rectangle on screen backed by a GTK widget; the base of every control.
#include <memory>
#include <string>
#include <vector>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace Gtk {
class Widget;
class CssProvider;
}

namespace ui {

class UIColor;

/// Corner radius of a view's backing (drawn through CSS on the widget).
class CALayer : public foundation::NSObject {
 public:
  explicit CALayer(class UIView& owner) : owner_(owner) {}
  void setCornerRadius(CGFloat radius);
  CGFloat cornerRadius() const { return cornerRadius_; }

 private:
  class UIView& owner_;
  CGFloat cornerRadius_ = 0;
};

class UIView : public foundation::NSObject {
 public:
  /// Wraps a widget the view owns (a vertical Gtk::Box when none is given).
  explicit UIView(Gtk::Widget* widget = nullptr);
  ~UIView() override;

  NSInteger tag() const { return tag_; }
  void setTag(NSInteger tag) { tag_ = tag; }
  /// The view with the tag among this view and its subviews at any depth, or none.
  std::shared_ptr<UIView> viewWithTag(NSInteger tag);

  void addSubview(std::shared_ptr<UIView> view);
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  /// The view this one was added to, or none.
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  /// Takes the view out of its superview (and its widget out of the parent widget).
  void removeFromSuperview();

  void setBackgroundColor(std::shared_ptr<UIColor> color);
  std::shared_ptr<UIColor> backgroundColor() const { return backgroundColor_; }
  void setHidden(bool hidden);
  bool isHidden() const;
  void setUserInteractionEnabled(bool enabled);
  bool isUserInteractionEnabled() const;
  void setClipsToBounds(bool clips);
  bool clipsToBounds() const { return clipsToBounds_; }
  std::shared_ptr<CALayer> layer();
  CGRect bounds() const;

  /// The CSS the view gives its own widget (corner radius, background); empty when none.
  const std::string& styleCss() const { return styleCss_; }

  /// The backing widget (platform code only; the application never touches GTK).
  Gtk::Widget* widget() const { return widget_; }

 protected:
  /// Re-applies corner radius, clipping and background to the widget's CSS.
  virtual void applyStyle();
  friend class CALayer;

 private:
  Gtk::Widget* widget_;
  NSInteger tag_ = 0;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::shared_ptr<UIColor> backgroundColor_;
  std::shared_ptr<CALayer> layer_;
  bool clipsToBounds_ = false;
  std::weak_ptr<UIView> superview_;
  std::shared_ptr<Gtk::CssProvider> styleProvider_;
  std::string styleCss_;
};

}  // namespace ui
