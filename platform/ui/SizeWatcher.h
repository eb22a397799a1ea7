#pragma once
// A widget holding one child that reports every new allocated size (window content tracking).
#include <gtkmm/widget.h>

#include <functional>

namespace ui {

class SizeWatcher : public Gtk::Widget {
 public:
  /// Called after each allocation whose size differs from the one before.
  using SizeChanged = std::function<void(int width, int height)>;

  SizeWatcher();
  ~SizeWatcher() override;

  /// Puts the child in (replacing any other).
  void setChild(Gtk::Widget& child);
  /// Sets what to call on a new size.
  void setSizeChanged(SizeChanged callback) { sizeChanged_ = std::move(callback); }
  /// The last allocated size (0 x 0 before the first allocation).
  int allocatedWidth() const { return width_; }
  int allocatedHeight() const { return height_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  Gtk::Widget* child_ = nullptr;
  SizeChanged sizeChanged_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ui
