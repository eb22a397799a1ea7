/*
 * Keeps a list of actions for each control event and runs them in the order they were added. The
 * storyboard names events by string, and this file maps those names to events. The enabled flag is
 * the backing widget's sensitivity.
 */
#include "UIControl.h"

#include <gtkmm/widget.h>

namespace ui {

bool controlEventFromName(const std::string& name, UIControlEvents* event) {
  // Only these two names are known. Any other name makes the lookup fail and leaves *event as it
  // was.
  static const std::map<std::string, UIControlEvents> names = {{"touchUpInside", UIControlEvents::TouchUpInside},
                                                               {"valueChanged", UIControlEvents::ValueChanged}};
  const auto it = names.find(name);
  if (it == names.end()) return false;
  *event = it->second;
  return true;
}

void UIControl::addActionForControlEvents(Action action, UIControlEvents event) {
  // An empty std::function is dropped, so every stored action can be called.
  if (action) actions_[event].push_back(std::move(action));
}

void UIControl::sendActionsForControlEvents(UIControlEvents event) {
  const auto it = actions_.find(event);
  if (it == actions_.end()) return;
  // A copy: an action may add actions, or release the last other owner of this control.
  const auto actions = it->second;
  // This is null when no shared_ptr owns the control; the actions then get a null sender.
  const auto self = weak_from_this().lock();
  for (const auto& action : actions) action(self);
}

std::size_t UIControl::actionCountForControlEvents(UIControlEvents event) const {
  const auto it = actions_.find(event);
  // An event with no actions counts as zero rather than adding an empty entry to the map.
  return it == actions_.end() ? 0 : it->second.size();
}

bool UIControl::isEnabled() const { return widget()->get_sensitive(); }

void UIControl::setEnabled(bool enabled) { widget()->set_sensitive(enabled); }

}  // namespace ui
