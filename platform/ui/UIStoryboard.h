#pragma once
// A storyboard file of the bundle: its scenes become view controllers with their views, outlets
// and actions connected; its segues make new screens.
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSBundle.h"
#include "foundation/NSError.h"
#include "foundation/NSObject.h"

namespace Gtk { class CssProvider; }

namespace ui {

class UIView;
class UIViewController;
namespace storyboard {
struct StoryboardDocument;
struct ViewTree;
}  // namespace storyboard

class UIStoryboard : public foundation::NSObject {
 public:
  /// The error domain of storyboard faults.
  static constexpr const char* kErrorDomain = "VantrelStoryboardErrorDomain";

  /// storyboardWithName:bundle: reads "name.storyboard" from the bundle (the main bundle when
  /// none is given); none, with the error set, when it is missing or faulty.
  static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name,
                                                          std::shared_ptr<foundation::NSBundle> bundle,
                                                          foundation::NSErrorPtr* error = nullptr);
  /// A storyboard from its text (tests); `name` appears in messages.
  static std::shared_ptr<UIStoryboard> storyboardWithContents(const std::string& text, const std::string& name,
                                                              foundation::NSErrorPtr* error = nullptr);

  /// Use the factories; public for std::make_shared.
  explicit UIStoryboard(std::string name);
  ~UIStoryboard() override;

  /// A new controller for the initial scene, made through its coder constructor.
  std::shared_ptr<UIViewController> instantiateInitialViewController(foundation::NSErrorPtr* error = nullptr);
  /// A new controller for the scene. Fails when its class is unknown or is no view controller,
  /// when the storyboard connects an outlet or action the class lacks, or leaves one of the
  /// class's outlets unconnected.
  std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(const std::string& sceneIdentifier,
                                                                           foundation::NSErrorPtr* error = nullptr);
  /// A new controller for the destination of the scene's segue.
  std::shared_ptr<UIViewController> instantiateSegueDestination(const std::string& sceneIdentifier,
                                                               const std::string& segueIdentifier,
                                                               foundation::NSErrorPtr* error = nullptr);
  /// Builds the controller's scene views, sets its view, connects outlets and actions.
  bool loadViewOfController(UIViewController& controller, foundation::NSErrorPtr* error = nullptr);
  /// Makes one controller of every scene and checks it as instantiation does (start-up check).
  bool validateControllers(foundation::NSErrorPtr* error = nullptr);

  /// The storyboard's name, e.g. "Main".
  const std::string& name() const { return name_; }
  /// The scenes' identifiers, in file order.
  std::vector<std::string> sceneIdentifiers() const;

  /// Prints the error as a start-up failure on stderr and ends the process with status 1.
  [[noreturn]] static void failAndExit(const foundation::NSErrorPtr& error);

 private:
  /// Reads the text and checks what needs the toolkit: the interfaces and the view classes.
  bool load(const std::string& text, foundation::NSErrorPtr* error);
  bool checkTree(const storyboard::ViewTree& tree, const std::string& where, foundation::NSErrorPtr* error) const;
  /// Builds the views of a tree; the root view, with every view by id in `views`.
  std::shared_ptr<UIView> buildTree(const storyboard::ViewTree& tree, const std::string& where,
                                    std::vector<std::pair<std::string, std::shared_ptr<UIView>>>* views,
                                    foundation::NSErrorPtr* error);
  foundation::NSErrorPtr makeError(const std::string& message) const;

  std::string name_;
  std::unique_ptr<storyboard::StoryboardDocument> document_;
  std::shared_ptr<Gtk::CssProvider> style_;
};

}  // namespace ui
