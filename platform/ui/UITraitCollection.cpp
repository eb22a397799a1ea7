/*
 * Turns a size into two size classes, one per axis, and gives the main screen's current ones.
 */
#include "UITraitCollection.h"

#include "UIScreen.h"

namespace ui {

namespace {

// The comparison is strict, so an extent of 599 is compact and exactly 600 is regular.
UIUserInterfaceSizeClass sizeClassFor(CGFloat extent) {
  return extent < UITraitCollection::kRegularThreshold ? UIUserInterfaceSizeClass::Compact
                                                       : UIUserInterfaceSizeClass::Regular;
}

}  // namespace

std::shared_ptr<UITraitCollection> UITraitCollection::traitCollectionForSize(CGSize size) {
  return std::make_shared<UITraitCollection>(sizeClassFor(size.width), sizeClassFor(size.height));
}

std::shared_ptr<UITraitCollection> UITraitCollection::current() {
  // Each call builds a new collection from the screen bounds as they are at that moment.
  return traitCollectionForSize(UIScreen::mainScreen()->bounds().size);
}

}  // namespace ui
