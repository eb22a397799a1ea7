/*
 * Loads a storyboard document, checks every scene, and turns scenes into view controllers with
 * their views, outlets and actions. Loading parses the text and builds each scene's interface
 * once, to check widget ids, view classes and cell prototypes. It also installs the document's CSS
 * on the default display until the storyboard is destroyed. Instantiating a scene makes its
 * controller through the class registry from a coder and checks outlet and action names.
 * loadViewOfController later builds a fresh view tree, fills the outlets and wires control
 * actions. Cell prototypes become factories on their collection view; each call builds a new tree
 * and ends the process on failure.
 */
#include "UIStoryboard.h"

#include <gdkmm/display.h>
#include <glibmm/error.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/csssection.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "StoryboardDocument.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIControl.h"
#include "UIViewController.h"
#include "ViewClassRegistry.h"

namespace ui {

namespace {

using storyboard::ViewTree;

/// What a scene's controller is made with.
class StoryboardCoder : public NSCoder {
 public:
  // The coder carries the storyboard and the scene id into the controller's construction through
  // NSCoder's virtual getters.
  StoryboardCoder(std::shared_ptr<UIStoryboard> storyboard, std::string scene)
      : storyboard_(std::move(storyboard)), scene_(std::move(scene)) {}
  std::string sceneIdentifier() const override { return scene_; }
  std::shared_ptr<UIStoryboard> storyboard() const override { return storyboard_; }

 private:
  std::shared_ptr<UIStoryboard> storyboard_;
  std::string scene_;
};

/// The widget the builder made for the id, or null.
Gtk::Widget* builderWidget(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& id) {
  GObject* object = gtk_builder_get_object(builder->gobj(), id.c_str());
  // An unknown id gives null, and so does an id naming an object that is not a widget.
  if (!object || !GTK_IS_WIDGET(object)) return nullptr;
  return Glib::wrap(GTK_WIDGET(object));
}

/// Parses a builder interface; null with the message set when GTK rejects it.
Glib::RefPtr<Gtk::Builder> parseInterface(const std::string& xml, std::string* message) {
  auto builder = Gtk::Builder::create();
  try {
    // A GTK rejection is turned into a message for the caller instead of an exception.
    builder->add_from_string(xml);
  } catch (const Glib::Error& error) {
    *message = error.what();
    return nullptr;
  }
  return builder;
}

/// Applies the attributes every view understands.
bool applyCommonAttributes(UIView& view, const std::map<std::string, std::string>& attributes, std::string* message) {
  if (const auto tag = attributes.find("tag"); tag != attributes.end()) {
    char* end = nullptr;
    // Base-10 parse with an end pointer. "12" gives 12, but "12a" stops at 'a', so *end is not
    // '\0' and the tag is rejected.
    const long value = std::strtol(tag->second.c_str(), &end, 10);
    if (tag->second.empty() || *end != '\0') {
      *message = "the tag \"" + tag->second + "\" is not a whole number";
      return false;
    }
    view.setTag(value);
  }
  // Only the exact text "true" hides the view; any other value shows it.
  if (const auto hidden = attributes.find("hidden"); hidden != attributes.end()) view.setHidden(hidden->second == "true");
  if (const auto enabled = attributes.find("userInteractionEnabled"); enabled != attributes.end()) {
    // Interaction works the other way: only "false" turns it off, and any other value turns it on.
    view.setUserInteractionEnabled(enabled->second != "false");
  }
  if (const auto label = attributes.find("accessibilityLabel"); label != attributes.end())
    view.setAccessibilityLabel(label->second);
  if (const auto pressed = attributes.find("accessibilityPressedPicture"); pressed != attributes.end()) {
    auto* cell = dynamic_cast<UICollectionViewCell*>(&view);
    // The pressed picture applies only to cells, so the same attribute on any other view fails the
    // build.
    if (!cell) {
      *message = "only a UICollectionViewCell takes accessibilityPressedPicture";
      return false;
    }
    cell->setAccessibilityPressedPicture(pressed->second);
  }
  return true;
}

}  // namespace

UIStoryboard::UIStoryboard(std::string name) : name_(std::move(name)) {}

UIStoryboard::~UIStoryboard() {
  if (style_) {
    // Removes the CSS this storyboard installed, so its styles stop applying once it is gone.
    if (const auto display = Gdk::Display::get_default()) Gtk::StyleContext::remove_provider_for_display(display, style_);
  }
}

foundation::NSErrorPtr UIStoryboard::makeError(const std::string& message) const {
  // Every error has domain kErrorDomain and code 1, and its text starts with the storyboard's
  // name. For example, "Main" with "not found" gives "Main.storyboard: not found".
  return std::make_shared<foundation::NSError>(kErrorDomain, 1, name_ + ".storyboard: " + message);
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name,
                                                               std::shared_ptr<foundation::NSBundle> bundle,
                                                               foundation::NSErrorPtr* error) {
  // A null bundle means the main bundle. If that is null too, the not-found error names "(none)".
  if (!bundle) bundle = foundation::NSBundle::mainBundle();
  const auto path = bundle ? bundle->pathForResourceOfType(name, "storyboard") : std::nullopt;
  // Made before the checks so that makeError can put the storyboard's name in the message.
  auto storyboard = std::make_shared<UIStoryboard>(name);
  if (!path) {
    foundation::setError(error, storyboard->makeError("not found in the bundle " +
                                                      (bundle ? bundle->bundlePath() : std::string("(none)"))));
    return nullptr;
  }
  std::ifstream file(*path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // file's own state shows whether it opened. The copy through rdbuf reads from its buffer and
  // leaves that state as it was.
  if (!file) {
    foundation::setError(error, storyboard->makeError("cannot be read from " + *path));
    return nullptr;
  }
  // Parse and check failures return null, with the error set by load.
  return storyboard->load(text.str(), error) ? storyboard : nullptr;
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithContents(const std::string& text, const std::string& name,
                                                                   foundation::NSErrorPtr* error) {
  auto storyboard = std::make_shared<UIStoryboard>(name);
  return storyboard->load(text, error) ? storyboard : nullptr;
}

bool UIStoryboard::load(const std::string& text, foundation::NSErrorPtr* error) {
  auto document = std::make_unique<storyboard::StoryboardDocument>();
  std::string message;
  if (!storyboard::parseStoryboard(text, document.get(), &message)) {
    foundation::setError(error, makeError(message));
    return false;
  }
  // Kept before the scene checks, which only read it; a failed check still makes the factories
  // return null.
  document_ = std::move(document);
  for (const auto& scene : document_->scenes) {
    // The first scene that fails stops the load, and its error names that scene.
    if (!checkTree(scene.tree, "scene \"" + scene.id + "\"", error)) return false;
  }
  if (!document_->css.empty()) {
    style_ = Gtk::CssProvider::create();
    // CSS syntax errors are only printed, with their line; they do not fail the load.
    style_->signal_parsing_error().connect([this](const Glib::RefPtr<const Gtk::CssSection>& section,
                                                  const Glib::Error& parseError) {
      // The location's line count starts at zero, so one is added for a human-readable line
      // number.
      std::cerr << "Vantrel: " << name_ << ".storyboard: style, line " << section->get_start_location().get_lines() + 1
                << ": " << parseError.what() << std::endl;
    });
    style_->load_from_data(document_->css);
    // Without a default display the style is parsed but never installed, and the destructor then
    // has nothing to remove.
    if (const auto display = Gdk::Display::get_default()) {
      Gtk::StyleContext::add_provider_for_display(display, style_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
  }
  return true;
}

bool UIStoryboard::checkTree(const ViewTree& tree, const std::string& where, foundation::NSErrorPtr* error) const {
  std::string message;
  // The interface is built only to check it; its widgets are dropped with the builder when this
  // returns.
  const auto builder = parseInterface(tree.interfaceXml, &message);
  if (!builder) {
    foundation::setError(error, makeError(where + ": the interface cannot be built: " + message));
    return false;
  }
  for (const auto& view : tree.views) {
    if (!builderWidget(builder, view.id)) {
      foundation::setError(error, makeError(where + ": the view \"" + view.id + "\" has no widget with that id"));
      return false;
    }
    if (!viewClassFactory(view.className)) {
      foundation::setError(error, makeError(where + ": the view \"" + view.id + "\" is of an unknown class \"" +
                                            view.className + "\""));
      return false;
    }
    for (const auto& cell : view.cells) {
      // Cell prototypes are allowed only under a UICollectionView; the error names the first
      // misplaced cell.
      if (view.className != "UICollectionView") {
        foundation::setError(error, makeError(where + ": the cell prototype \"" + cell.reuseIdentifier +
                                              "\" is not inside a UICollectionView"));
        return false;
      }
      // Cell trees are checked recursively, with the location extended, as in scene "a", cell "b".
      if (!checkTree(cell.tree, where + ", cell \"" + cell.reuseIdentifier + "\"", error)) return false;
    }
  }
  return true;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController(foundation::NSErrorPtr* error) {
  // An initial scene id that names no scene gives the same no-scene error as any other unknown id.
  return instantiateViewControllerWithIdentifier(document_->initialScene, error);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(
    const std::string& sceneIdentifier, foundation::NSErrorPtr* error) {
  const auto* scene = document_->scene(sceneIdentifier);
  if (!scene) {
    foundation::setError(error, makeError("there is no scene \"" + sceneIdentifier + "\""));
    return nullptr;
  }
  const std::string where = "scene \"" + scene->id + "\": ";
  // Tested first, so an unknown class gets its own message rather than the generic one below.
  if (!foundation::isClassRegistered(scene->className)) {
    foundation::setError(error, makeError(where + "unknown class \"" + scene->className + "\""));
    return nullptr;
  }
  // The coder lives only for this call and holds a shared pointer to this storyboard.
  const StoryboardCoder coder(std::static_pointer_cast<UIStoryboard>(shared_from_this()), scene->id);
  // The cast gives null when the registry makes nothing or makes something that is not a view
  // controller.
  auto controller = std::dynamic_pointer_cast<UIViewController>(foundation::makeInstanceOfClass(scene->className, &coder));
  if (!controller) {
    foundation::setError(error, makeError(where + "the class \"" + scene->className +
                                          "\" does not make a view controller from a coder"));
    return nullptr;
  }
  // Records the scene id, which loadViewOfController later uses to find the scene to build.
  controller->setStoryboard(std::static_pointer_cast<UIStoryboard>(shared_from_this()), scene->id);
  // An empty scene title keeps whatever title the controller already has.
  if (!scene->title.empty()) controller->setTitle(scene->title);

  const auto outlets = controller->outlets();
  std::set<std::string> connected;
  // Outlets must match both ways. Every scene outlet must be a controller property, and every
  // controller property must be connected. For example, properties {a, b} with only a connected
  // fail on b.
  for (const auto& outlet : scene->outlets) {
    if (!outlets.count(outlet.property)) {
      foundation::setError(error, makeError(where + scene->className + " has no outlet \"" + outlet.property + "\""));
      return nullptr;
    }
    connected.insert(outlet.property);
  }
  for (const auto& [property, setter] : outlets) {
    if (!connected.count(property)) {
      foundation::setError(error, makeError(where + "the outlet \"" + property + "\" of " + scene->className +
                                            " is not connected"));
      return nullptr;
    }
  }
  const auto actions = controller->actions();
  // Actions are checked one way only: each scene action must exist on the controller, but unused
  // controller actions are allowed.
  for (const auto& action : scene->actions) {
    if (!actions.count(action.selector)) {
      foundation::setError(error, makeError(where + scene->className + " has no action \"" + action.selector + "\""));
      return nullptr;
    }
  }
  // No views are built here; the controller's view comes later from loadViewOfController.
  return controller;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateSegueDestination(const std::string& sceneIdentifier,
                                                                           const std::string& segueIdentifier,
                                                                           foundation::NSErrorPtr* error) {
  const auto* scene = document_->scene(sceneIdentifier);
  // The result is null when either the scene or its segue is missing, and both cases give one
  // message.
  const auto* segue = scene ? scene->segue(segueIdentifier) : nullptr;
  if (!segue) {
    foundation::setError(error, makeError("the scene \"" + sceneIdentifier + "\" has no segue \"" + segueIdentifier + "\""));
    return nullptr;
  }
  return instantiateViewControllerWithIdentifier(segue->destination, error);
}

bool UIStoryboard::validateControllers(foundation::NSErrorPtr* error) {
  for (const auto& scene : document_->scenes) {
    // Makes each scene's controller once and discards it, stopping at the first failure.
    if (!instantiateViewControllerWithIdentifier(scene.id, error)) return false;
  }
  return true;
}

std::vector<std::string> UIStoryboard::sceneIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& scene : document_->scenes) ids.push_back(scene.id);
  return ids;
}

std::shared_ptr<UIView> UIStoryboard::buildTree(const ViewTree& tree, const std::string& where,
                                                std::vector<std::pair<std::string, std::shared_ptr<UIView>>>* views,
                                                foundation::NSErrorPtr* error) {
  std::string message;
  // Each call parses the interface anew, so every build gets its own widgets.
  const auto builder = parseInterface(tree.interfaceXml, &message);
  if (!builder) {
    foundation::setError(error, makeError(where + ": the interface cannot be built: " + message));
    return nullptr;
  }
  // Each view is found again from the widgets above its own: the nearest declared one holds it.
  std::map<Gtk::Widget*, std::shared_ptr<UIView>> byWidget;
  std::vector<std::pair<Gtk::Widget*, std::shared_ptr<UIView>>> anchors;
  const auto self = std::static_pointer_cast<UIStoryboard>(shared_from_this());
  for (const auto& decl : tree.views) {
    const std::string what = where + ": the view \"" + decl.id + "\"";
    Gtk::Widget* widget = builderWidget(builder, decl.id);
    const auto factory = viewClassFactory(decl.className);
    // When both are missing, the missing widget is reported.
    if (!widget || !factory) {
      foundation::setError(error, makeError(what + (widget ? " is of an unknown class" : " has no widget")));
      return nullptr;
    }
    // The factory may wrap the declared widget itself or make a view with its own widget.
    auto view = factory(UIViewDeclaration{decl.id, decl.className, decl.attributes, widget});
    if (!view) {
      foundation::setError(error, makeError(what + " cannot be a " + decl.className + " made from a " +
                                            G_OBJECT_TYPE_NAME(widget->gobj())));
      return nullptr;
    }
    // When the view brought its own widget, the declared widget must be a GtkBox, which then holds
    // that widget and lets it fill.
    if (view->widget() != widget) {
      auto* holder = dynamic_cast<Gtk::Box*>(widget);
      if (!holder) {
        foundation::setError(error, makeError(what + " must be a GtkBox to hold its " + decl.className));
        return nullptr;
      }
      view->widget()->set_hexpand(true);
      view->widget()->set_vexpand(true);
      holder->append(*view->widget());
    }
    if (!applyCommonAttributes(*view, decl.attributes, &message)) {
      foundation::setError(error, makeError(what + ": " + message));
      return nullptr;
    }
    for (const auto& cell : decl.cells) {
      // The first cell of a view that is not a collection view fails the build.
      const auto collection = std::dynamic_pointer_cast<UICollectionView>(view);
      if (!collection) {
        foundation::setError(error, makeError(what + " holds cell prototypes but is no UICollectionView"));
        return nullptr;
      }
      const std::string cellWhere = where + ", cell \"" + cell.reuseIdentifier + "\"";
      // The pointer stays valid while document_ is held. The factory holds self, which owns
      // document_, so it keeps the storyboard alive as long as the factory is kept.
      const ViewTree* cellTree = &cell.tree;
      collection->registerCellFactory(cell.reuseIdentifier, [self, cellTree, cellWhere]() {
        foundation::NSErrorPtr cellError;
        std::vector<std::pair<std::string, std::shared_ptr<UIView>>> cellViews;
        auto root = self->buildTree(*cellTree, cellWhere, &cellViews, &cellError);
        // A cell that cannot be built ends the process through failAndExit instead of returning
        // null.
        if (!root) failAndExit(cellError);
        auto made = std::dynamic_pointer_cast<UICollectionViewCell>(root);
        if (!made) failAndExit(self->makeError(cellWhere + ": the root view must be a UICollectionViewCell"));
        return made;
      });
    }
    // Both the declared widget and the view's own widget map to the view, so a child inside either
    // is found by the parent walk below.
    byWidget[widget] = view;
    byWidget[view->widget()] = view;
    // anchors keep declaration order, so index i matches tree.views[i].
    anchors.emplace_back(widget, view);
    views->emplace_back(decl.id, view);
  }
  std::shared_ptr<UIView> root;
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const auto& [anchor, view] = anchors[i];
    // The root is attached to nothing here. Every other view goes under the nearest ancestor
    // widget that maps to a view: a button in a declared box joins the box, and otherwise it goes
    // further up.
    if (tree.views[i].id == tree.rootId) {
      root = view;
      continue;
    }
    std::shared_ptr<UIView> parent;
    // The walk starts at the anchor's parent, so a view is never made its own subview.
    for (Gtk::Widget* above = anchor->get_parent(); above && !parent; above = above->get_parent()) {
      if (const auto it = byWidget.find(above); it != byWidget.end()) parent = it->second;
    }
    if (!parent) {
      foundation::setError(error, makeError(where + ": the view \"" + tree.views[i].id + "\" is not inside the root view \"" +
                                            tree.rootId + "\""));
      return nullptr;
    }
    parent->addSubview(view);
  }
  root->widget()->set_hexpand(true);
  root->widget()->set_vexpand(true);
  return root;
}

bool UIStoryboard::loadViewOfController(UIViewController& controller, foundation::NSErrorPtr* error) {
  // The scene is found by the id recorded when the controller was instantiated.
  const auto* scene = document_->scene(controller.sceneIdentifier());
  if (!scene) {
    foundation::setError(error, makeError("there is no scene \"" + controller.sceneIdentifier() + "\""));
    return false;
  }
  const std::string where = "scene \"" + scene->id + "\"";
  std::vector<std::pair<std::string, std::shared_ptr<UIView>>> views;
  auto root = buildTree(scene->tree, where, &views, error);
  if (!root) return false;
  // Gives the first view built with that id, or null.
  const auto viewFor = [&views](const std::string& id) {
    for (const auto& [viewId, view] : views) {
      if (viewId == id) return view;
    }
    return std::shared_ptr<UIView>();
  };
  // The controller gets its root view before outlets and actions are wired, and keeps it even if a
  // later step fails.
  controller.setView(root);

  const auto outlets = controller.outlets();
  for (const auto& outlet : scene->outlets) {
    const auto setter = outlets.find(outlet.property);
    if (setter == outlets.end()) {
      foundation::setError(error, makeError(where + ": " + controller.className() + " has no outlet \"" +
                                            outlet.property + "\""));
      return false;
    }
    const auto view = viewFor(outlet.destination);
    // The setter returns false when the view's class does not fit the outlet.
    if (!setter->second(view)) {
      foundation::setError(error, makeError(where + ": the outlet \"" + outlet.property + "\" of " +
                                            controller.className() + " cannot hold the " + view->className() +
                                            " \"" + outlet.destination + "\""));
      return false;
    }
  }
  const auto actions = controller.actions();
  // Actions store only a weak pointer, so controls in the controller's own view do not keep the
  // controller alive.
  const std::weak_ptr<foundation::NSObject> weakController = controller.weak_from_this();
  for (const auto& action : scene->actions) {
    const auto handler = actions.find(action.selector);
    if (handler == actions.end()) {
      foundation::setError(error, makeError(where + ": " + controller.className() + " has no action \"" +
                                            action.selector + "\""));
      return false;
    }
    const auto control = std::dynamic_pointer_cast<UIControl>(viewFor(action.source));
    UIControlEvents event;
    // An unknown event name fails here as well, with the same message.
    if (!control || !controlEventFromName(action.event, &event)) {
      foundation::setError(error, makeError(where + ": the action \"" + action.selector + "\" comes from \"" +
                                            action.source + "\", which is no control"));
      return false;
    }
    // The control may outlive its screen; the action then goes nowhere.
    control->addActionForControlEvents(
        [weakController, run = handler->second](std::shared_ptr<foundation::NSObject> sender) {
          // Runs only while the controller still exists, and passes the sender through.
          if (weakController.lock()) run(std::move(sender));
        },
        event);
  }
  return true;
}

void UIStoryboard::failAndExit(const foundation::NSErrorPtr& error) {
  std::cerr << "Vantrel: cannot go on: " << (error ? error->localizedDescription() : std::string("storyboard error"))
            << std::endl;
  // std::endl above flushes the message, because std::_Exit ends the process at once without exit
  // handlers or destructors.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace ui
