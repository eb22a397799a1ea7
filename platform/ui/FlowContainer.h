#pragma once
// The widget inside a collection view's scrolled window: it places cells at the frames the
// collection view computes for its width.
#include <gtkmm/widget.h>

#include <functional>
#include <vector>

#include "UIKitTypes.h"

namespace ui {

class FlowContainer : public Gtk::Widget {
 public:
  /// One child and where it goes.
  struct Placement {
    Gtk::Widget* child;
    CGRect frame;
  };
  /// The content height for a width.
  using HeightForWidth = std::function<CGFloat(int width)>;
  /// The children's frames for a width (called while allocating; must not change widgets).
  using PlacementsForWidth = std::function<std::vector<Placement>(int width)>;
  /// Called after an allocation with a new width.
  using WidthChanged = std::function<void(int width)>;

  FlowContainer();
  ~FlowContainer() override;

  /// Makes the widget a child (no-op when it already is one).
  void addChild(Gtk::Widget& child);
  /// Takes the child out.
  void removeChild(Gtk::Widget& child);
  /// The children, in the order added.
  std::vector<Gtk::Widget*> children() const;
  void setCallbacks(HeightForWidth height, PlacementsForWidth placements, WidthChanged widthChanged);
  /// The last allocated width (0 before the first allocation).
  int allocatedWidth() const { return width_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  HeightForWidth height_;
  PlacementsForWidth placements_;
  WidthChanged widthChanged_;
  int width_ = 0;
};

}  // namespace ui
