#pragma once
// One cell of a collection view; cells are reused, and a reused cell keeps what it showed.
// For screen readers a cell is a button named after the item it shows, pressed while its
// picture view shows the picture that marks the chosen item.
#include <string>

#include "UIView.h"

namespace ui {

class UICollectionViewCell : public UIView {
 public:
  /// init: an empty cell (a new vertical Gtk::Box when none is given).
  explicit UICollectionViewCell(Gtk::Widget* widget = nullptr);

  /// The identifier of the prototype the cell was made from (empty for a cell made in code).
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  /// prepareForReuse: called just before the cell is handed out again; keeps its content.
  virtual void prepareForReuse() {}

  /// Takes a label in which "{item}" stands for the number of the item the cell shows.
  void setAccessibilityLabel(const std::string& label) override;
  /// The picture name ("{item}" as above) that marks the cell as pressed while a picture view in
  /// it shows that picture; empty: the cell has no pressed state.
  void setAccessibilityPressedPicture(std::string name);
  /// The item the cell shows now (the collection view tells it after each reload); the label
  /// and the pressed state follow.
  void setAccessibilityItem(NSInteger item);
  /// Whether screen readers are told the cell is pressed.
  bool isAccessibilityPressed() const { return pressed_; }

 private:
  /// The text with "{item}" replaced by the item's number.
  std::string forItem(const std::string& text) const;
  /// Sends the label and the pressed state for the current item to GTK.
  void updateAccessibility();

  std::string reuseIdentifier_;
  std::string labelTemplate_;
  std::string pressedPicture_;
  NSInteger item_ = 0;
  bool pressed_ = false;
};

}  // namespace ui
