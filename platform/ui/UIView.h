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
  /// The layer of the given view.
  explicit CALayer(class UIView& owner) : owner_(owner) {}
  /// Rounds the view's corners (0: square).
  void setCornerRadius(CGFloat radius);
  /// The radius set, in points.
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

  /// The number that finds the view through viewWithTag (0 by default).
  NSInteger tag() const { return tag_; }
  /// Sets the tag.
  void setTag(NSInteger tag) { tag_ = tag; }
  /// The view with the tag among this view and its subviews at any depth, or none.
  std::shared_ptr<UIView> viewWithTag(NSInteger tag);

  /// Adds a view above the others; its widget goes into this one's when it has no parent yet.
  void addSubview(std::shared_ptr<UIView> view);
  /// The views added, bottom first.
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  /// The view this one was added to, or none.
  std::shared_ptr<UIView> superview() const { return superview_.lock(); }
  /// Takes the view out of its superview (and its widget out of the parent widget).
  void removeFromSuperview();

  /// Paints the view's background in the colour (a pattern colour tiles its picture).
  void setBackgroundColor(std::shared_ptr<UIColor> color);
  /// The colour set, or none.
  std::shared_ptr<UIColor> backgroundColor() const { return backgroundColor_; }
  /// Hides or shows the widget at once.
  void setHidden(bool hidden);
  /// Whether the widget is hidden.
  bool isHidden() const;
  /// Whether pointer and touch events reach the view.
  void setUserInteractionEnabled(bool enabled);
  /// Whether pointer and touch events reach the view.
  bool isUserInteractionEnabled() const;
  /// Cuts the content to the view's (rounded) bounds.
  void setClipsToBounds(bool clips);
  /// Whether the content is cut to the bounds.
  bool clipsToBounds() const { return clipsToBounds_; }
  /// The view's layer (corner radius).
  std::shared_ptr<CALayer> layer();
  /// The view's allocated rectangle, origin 0,0 (zero before it is laid out).
  CGRect bounds() const;
  /// The name screen readers give the view (empty when none was set).
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  /// Names the view for screen readers (GTK's accessible label); empty takes the name away.
  virtual void setAccessibilityLabel(const std::string& label);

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
  std::string accessibilityLabel_;
};

}  // namespace ui
