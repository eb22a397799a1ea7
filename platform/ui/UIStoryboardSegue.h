#pragma once
// One transition between two scenes, as handed to prepareForSegue:sender:.
#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace ui {

class UIViewController;

class UIStoryboardSegue : public foundation::NSObject {
 public:
  UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                    std::shared_ptr<UIViewController> destination)
      : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)) {}

  /// The segue's identifier in the storyboard.
  const std::string& identifier() const { return identifier_; }
  /// The screen the segue starts from.
  std::shared_ptr<UIViewController> sourceViewController() const { return source_; }
  /// The new screen the segue shows.
  std::shared_ptr<UIViewController> destinationViewController() const { return destination_; }

 private:
  std::string identifier_;
  std::shared_ptr<UIViewController> source_;
  std::shared_ptr<UIViewController> destination_;
};

}  // namespace ui
