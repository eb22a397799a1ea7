#pragma once
// One cell of a collection view; cells are reused, and a reused cell keeps what it showed.
#include <string>

#include "UIView.h"

namespace ui {

class UICollectionViewCell : public UIView {
 public:
  /// init: an empty cell (a new vertical Gtk::Box when no widget is given).
  explicit UICollectionViewCell(Gtk::Widget* widget = nullptr);

  /// The identifier of the prototype the cell was made from (empty for a cell made in code).
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  /// prepareForReuse: called just before the cell is handed out again; keeps its content.
  virtual void prepareForReuse() {}

 private:
  std::string reuseIdentifier_;
};

}  // namespace ui
