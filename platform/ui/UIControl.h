#pragma once
// A view that sends actions to its targets when the user works it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UIView.h"

namespace ui {

/// The control events the storyboard can bind actions to.
enum class UIControlEvents { TouchUpInside, ValueChanged };

/// The storyboard's name of an event ("touchUpInside", "valueChanged"); false when unknown.
bool controlEventFromName(const std::string& name, UIControlEvents* event);

class UIControl : public UIView {
 public:
  /// An action run with the control as its sender.
  using Action = std::function<void(std::shared_ptr<foundation::NSObject> sender)>;

  explicit UIControl(Gtk::Widget* widget) : UIView(widget) {}

  /// addTarget:action:forControlEvents: runs the action each time the event happens.
  void addActionForControlEvents(Action action, UIControlEvents event);
  /// sendActionsForControlEvents: runs the event's actions now, in the order they were added.
  void sendActionsForControlEvents(UIControlEvents event);
  /// How many actions the event has.
  std::size_t actionCountForControlEvents(UIControlEvents event) const;

  /// isEnabled / setEnabled: a disabled control takes no input and sends nothing.
  bool isEnabled() const;
  void setEnabled(bool enabled);

 private:
  std::map<UIControlEvents, std::vector<Action>> actions_;
};

}  // namespace ui
