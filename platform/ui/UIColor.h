#pragma once
// A colour or a tiled picture used as a view's background.
#include <memory>
#include <string>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace ui {

class UIImage;

class UIColor : public foundation::NSObject {
 public:
  /// colorWithRed:green:blue:alpha: components from 0 to 1.
  static std::shared_ptr<UIColor> colorWithRedGreenBlueAlpha(CGFloat red, CGFloat green, CGFloat blue,
                                                            CGFloat alpha);
  /// initWithPatternImage: a colour that tiles the picture (transparent when there is none).
  static std::shared_ptr<UIColor> initWithPatternImage(std::shared_ptr<UIImage> image);
  /// clearColor
  static std::shared_ptr<UIColor> clearColor();

  /// The picture this colour tiles, or none for a plain colour.
  std::shared_ptr<UIImage> patternImage() const { return patternImage_; }
  /// CSS declarations that paint a background in this colour.
  std::string cssBackground() const;

  /// Use the factories; public for std::make_shared.
  UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha, std::shared_ptr<UIImage> pattern);

 private:
  CGFloat red_, green_, blue_, alpha_;
  std::shared_ptr<UIImage> patternImage_;
};

}  // namespace ui
