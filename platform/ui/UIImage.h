#pragma once
// A picture loaded from the application bundle.
#include <memory>
#include <string>

#include "UIKitTypes.h"
#include "foundation/NSObject.h"

namespace Gdk { class Texture; }

namespace ui {

class UIImage : public foundation::NSObject {
 public:
  /// imageNamed: the PNG "name.png" of the main bundle (cached by path); none when it is absent
  /// or cannot be decoded (the latter with a message on stderr).
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  /// imageWithContentsOfFile: a PNG at a path; none when it cannot be read.
  static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);

  /// The picture's size in pixels.
  CGSize size() const;
  /// The file the picture came from.
  const std::string& path() const { return path_; }
  /// The decoded picture (platform code only).
  const std::shared_ptr<Gdk::Texture>& texture() const { return texture_; }

  /// Use the factories; public for std::make_shared.
  UIImage(std::string path, std::shared_ptr<Gdk::Texture> texture);

 private:
  std::string path_;
  std::shared_ptr<Gdk::Texture> texture_;
};

}  // namespace ui
