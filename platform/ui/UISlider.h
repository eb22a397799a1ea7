#pragma once
// A horizontal slider over a range of values; every change sends its value-changed actions.
#include "UIControl.h"

namespace Gtk { class Scale; }

namespace ui {

class UISlider : public UIControl {
 public:
  /// A slider from 0 to 1 at 0 (a new Gtk::Scale when none is given; a given scale keeps its range).
  explicit UISlider(Gtk::Scale* scale = nullptr);
  ~UISlider() override;

  /// The current value, within the range.
  float value() const;
  /// Moves the slider without sending actions (as a program's change does not).
  void setValue(float value);
  /// The ends of the range.
  float minimumValue() const;
  float maximumValue() const;
  void setMinimumValue(float minimum);
  void setMaximumValue(float maximum);
  /// Sets both ends; the arrow keys then move a tenth of the range, Page Up and Down a quarter.
  void setRange(float minimum, float maximum);

 private:
  Gtk::Scale* scale_;
  unsigned long valueChangedHandler_ = 0;
  bool settingValue_ = false;
};

}  // namespace ui
