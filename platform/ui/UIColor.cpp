#include "UIColor.h"

#include <algorithm>
#include <sstream>

#include "UIImage.h"

namespace ui {

namespace {

/// A CSS url() for a file path, with the characters CSS strings cannot hold escaped.
std::string cssFileUrl(const std::string& path) {
  std::string escaped;
  for (const char c : path) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "url(\"file://" + escaped + "\")";
}

}  // namespace

UIColor::UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha, std::shared_ptr<UIImage> pattern)
    : red_(std::clamp(red, 0.0, 1.0)),
      green_(std::clamp(green, 0.0, 1.0)),
      blue_(std::clamp(blue, 0.0, 1.0)),
      alpha_(std::clamp(alpha, 0.0, 1.0)),
      patternImage_(std::move(pattern)) {}

std::shared_ptr<UIColor> UIColor::colorWithRedGreenBlueAlpha(CGFloat red, CGFloat green, CGFloat blue,
                                                            CGFloat alpha) {
  return std::make_shared<UIColor>(red, green, blue, alpha, nullptr);
}

std::shared_ptr<UIColor> UIColor::initWithPatternImage(std::shared_ptr<UIImage> image) {
  return std::make_shared<UIColor>(0, 0, 0, 0, std::move(image));
}

std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithRedGreenBlueAlpha(0, 0, 0, 0); }

std::string UIColor::cssBackground() const {
  std::ostringstream css;
  if (patternImage_) {
    // The picture repeats at its own size from the top left corner, as a pattern colour does.
    css << "background-color: transparent; background-image: " << cssFileUrl(patternImage_->path())
        << "; background-repeat: repeat; background-size: auto; background-position: 0 0; ";
  } else {
    css << "background-image: none; background-color: rgba(" << static_cast<int>(red_ * 255 + 0.5) << ", "
        << static_cast<int>(green_ * 255 + 0.5) << ", " << static_cast<int>(blue_ * 255 + 0.5) << ", " << alpha_
        << "); ";
  }
  return css.str();
}

}  // namespace ui
