#pragma once
// The storyboard file as read: scenes with their widget trees, views, outlets, actions, segues
// and cell prototypes. Reading checks the file's own consistency, not the classes it names.
#include <map>
#include <string>
#include <vector>

namespace ui::storyboard {

struct CellDecl;

/// A view of a widget tree: the builder object it stands for and the class that serves it.
struct ViewDecl {
  std::string id;
  std::string className;
  std::map<std::string, std::string> attributes;
  std::vector<CellDecl> cells;
};

/// A GtkBuilder interface and the views declared over it; rootId names the top view.
struct ViewTree {
  std::string interfaceXml;
  std::string rootId;
  std::vector<ViewDecl> views;
  /// The view with the id, or null.
  const ViewDecl* view(const std::string& id) const;
};

/// A cell prototype of a collection view.
struct CellDecl {
  std::string reuseIdentifier;
  ViewTree tree;
};

struct OutletDecl {
  std::string property;
  std::string destination;
};

struct ActionDecl {
  std::string source;
  std::string event;
  std::string selector;
};

struct SegueDecl {
  std::string identifier;
  std::string destination;
  std::string kind;
};

struct SceneDecl {
  std::string id;
  std::string className;
  std::string title;
  ViewTree tree;
  std::vector<OutletDecl> outlets;
  std::vector<ActionDecl> actions;
  std::vector<SegueDecl> segues;
  /// The segue with the identifier, or null.
  const SegueDecl* segue(const std::string& identifier) const;
};

struct StoryboardDocument {
  std::string initialScene;
  std::string css;
  std::vector<SceneDecl> scenes;
  /// The scene with the id, or null.
  const SceneDecl* scene(const std::string& id) const;
};

/// Reads the storyboard text; false with a message naming the fault (and its line) when the text
/// is not a well-formed, self-consistent storyboard.
bool parseStoryboard(const std::string& text, StoryboardDocument* document, std::string* error);

}  // namespace ui::storyboard
