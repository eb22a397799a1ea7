/*
 * Gives every collection cell a style class, a focus ring and a button role for screen readers,
 * plus a spoken label and pressed state that follow the item the cell shows. Setting the label
 * template, the pressed-picture name or the item number each stores its value and then calls
 * updateAccessibility. That call puts the item number in place of "{item}" in both strings and
 * sends the results to GTK. The cell is reported pressed only while some image view in its subtree
 * shows the picture that the name resolves to.
 */
#include "UICollectionViewCell.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include "UIImage.h"
#include "UIImageView.h"

namespace ui {

namespace {

/// The focus ring of a cell reached from the keyboard, drawn over the cell's picture.
constexpr const char* kCellCss = R"(
  .collection-cell { border-radius: 8px; outline: 0 solid transparent; outline-offset: -4px; }
  .collection-cell:focus-visible { outline: 4px solid #ffd54a; }
)";

/// Installs the cells' style sheet on the display once.
void installCellStyle() {
  // The flag is set only after the provider is added, so a call made before a default display
  // exists returns early and a later cell tries again.
  static bool installed = false;
  if (installed) return;
  const auto display = Gdk::Display::get_default();
  if (!display) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(kCellCss);
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

/// Whether a picture view in the view or below it shows the picture.
bool showsPicture(const UIView& view, const std::shared_ptr<UIImage>& picture) {
  // The pictures are compared as pointers, so only the very object given as the picture counts.
  if (const auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image() == picture)
    return true;
  for (const auto& subview : view.subviews())
    if (showsPicture(*subview, picture)) return true;
  return false;
}

}  // namespace

UICollectionViewCell::UICollectionViewCell(Gtk::Widget* widget) : UIView(widget) {
  installCellStyle();
  this->widget()->add_css_class("collection-cell");
  // A cell is worked like a button; a box's own role (a group) says nothing of that.
  auto* accessible = GTK_ACCESSIBLE(this->widget()->gobj());
  // Only the group role is replaced, so a widget passed in with any other role keeps it.
  if (gtk_accessible_get_accessible_role(accessible) == GTK_ACCESSIBLE_ROLE_GROUP)
    g_object_set(this->widget()->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_BUTTON, nullptr);
}

void UICollectionViewCell::setAccessibilityLabel(const std::string& label) {
  labelTemplate_ = label;
  updateAccessibility();
}

void UICollectionViewCell::setAccessibilityPressedPicture(std::string name) {
  pressedPicture_ = std::move(name);
  updateAccessibility();
}

void UICollectionViewCell::setAccessibilityItem(NSInteger item) {
  item_ = item;
  updateAccessibility();
}

std::string UICollectionViewCell::forItem(const std::string& text) const {
  static const std::string placeholder = "{item}";
  std::string result = text;
  const std::string number = std::to_string(item_);
  // The search resumes after the inserted number, so the number is never scanned again; for item
  // 7, "Photo {item} of {item}" becomes "Photo 7 of 7".
  for (auto at = result.find(placeholder); at != std::string::npos; at = result.find(placeholder, at + number.size()))
    result.replace(at, placeholder.size(), number);
  return result;
}

void UICollectionViewCell::updateAccessibility() {
  UIView::setAccessibilityLabel(forItem(labelTemplate_));
  auto* accessible = GTK_ACCESSIBLE(widget()->gobj());
  // With no picture name the pressed state is reset rather than set false, so screen readers see
  // no toggle at all.
  if (pressedPicture_.empty()) {
    pressed_ = false;
    gtk_accessible_reset_state(accessible, GTK_ACCESSIBLE_STATE_PRESSED);
    return;
  }
  const auto picture = UIImage::imageNamed(forItem(pressedPicture_));
  // A name that loads no picture counts as not pressed.
  pressed_ = picture && showsPicture(*this, picture);
  gtk_accessible_update_state(accessible, GTK_ACCESSIBLE_STATE_PRESSED,
                              pressed_ ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
}

}  // namespace ui
