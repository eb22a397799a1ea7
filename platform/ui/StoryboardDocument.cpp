/*
 * Reads storyboard XML with GLib's GMarkup streaming parser into a StoryboardDocument, then checks
 * it. The three callbacks share one ParseState: a stack of element names tells each element its
 * parent, a stack of view trees sends <view> and <interface> to the scene or to the innermost open
 * <cell>, and a stack of open views receives <cell>. An <interface> subtree is not interpreted but
 * written back out as text into its tree's interfaceXml, with interfaceDepth counting its nesting.
 * After a well-formed parse, checkDocument verifies unique ids and that roots, outlets, actions
 * and segues name what was declared.
 */
#include "StoryboardDocument.h"

#include <glib.h>

#include <set>
#include <sstream>

#include "UIControl.h"

namespace ui::storyboard {

namespace {

/// Where the parser is, and what it is filling.
struct ParseState {
  // The document being filled; every scene and the css go into it.
  StoryboardDocument* document = nullptr;
  // Names of the open elements, innermost last; its back is the parent of the next start tag.
  std::vector<std::string> elements;
  // Points into document->scenes at the scene being read; outlets, actions and segues are added to
  // it.
  SceneDecl* scene = nullptr;
  std::vector<ViewTree*> trees;  // the scene's tree, then one per open <cell>
  std::vector<ViewDecl*> views;  // open <view> elements
  // Set while copying an <interface>, so endElement and text know which tree's interfaceXml to
  // extend.
  ViewTree* capturing = nullptr;  // the tree whose <interface> is being copied
  // Zero outside an <interface>; 1 for the <interface> itself, plus one per open element inside
  // it.
  int interfaceDepth = 0;
  // While true, text goes into the document's css instead of being rejected.
  bool inStyle = false;
};

// With the default length of -1 the text is read up to its terminating nul; the GLib copy is freed
// after being copied into the string.
std::string escape(const char* text, gssize length = -1) {
  char* escaped = g_markup_escape_text(text, length);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// GMarkup passes names and values as parallel arrays ending with a null name; the map also puts
// the names in alphabetical order.
std::map<std::string, std::string> attributeMap(const gchar** names, const gchar** values) {
  std::map<std::string, std::string> result;
  for (int i = 0; names[i]; ++i) result[names[i]] = values[i];
  return result;
}

// Setting the error from a callback makes GMarkup stop parsing and return false, so the first
// fault is the one reported.
void fail(GError** error, const std::string& message) {
  g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, message.c_str());
}

/// Takes a required attribute out of the map; false (with the error set) when it is missing.
bool take(std::map<std::string, std::string>& attributes, const char* name, const std::string& element,
          std::string* value, GError** error) {
  const auto it = attributes.find(name);
  // An empty value counts as missing, so id="" fails the same way as no id at all.
  if (it == attributes.end() || it->second.empty()) {
    fail(error, "<" + element + "> needs a \"" + name + "\" attribute");
    return false;
  }
  *value = it->second;
  // Erased so that whatever is left afterwards is an attribute no rule took, which noneLeft then
  // reports.
  attributes.erase(it);
  return true;
}

// Unlike take, a present but empty value is kept, so title="" gives an empty title rather than the
// fallback.
std::string takeOptional(std::map<std::string, std::string>& attributes, const char* name, std::string fallback) {
  const auto it = attributes.find(name);
  if (it == attributes.end()) return fallback;
  fallback = it->second;
  attributes.erase(it);
  return fallback;
}

bool noneLeft(const std::map<std::string, std::string>& attributes, const std::string& element, GError** error) {
  if (attributes.empty()) return true;
  // Only the first leftover in map order is named, e.g. leftovers "zoom" and "alpha" report
  // "alpha".
  fail(error, "<" + element + "> has an unknown attribute \"" + attributes.begin()->first + "\"");
  return false;
}

void startElement(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
                  gpointer data, GError** error) {
  auto& s = *static_cast<ParseState*>(data);
  const std::string element = name;
  // Empty for the root element, which is how the storyboard element is told apart from a nested
  // one.
  const std::string parent = s.elements.empty() ? "" : s.elements.back();
  s.elements.push_back(element);

  // Inside an <interface> no storyboard rule applies: each element is copied as written, its
  // attribute values escaped again because GMarkup hands them over already unescaped.
  if (s.interfaceDepth > 0) {
    ++s.interfaceDepth;
    auto& xml = s.capturing->interfaceXml;
    xml += "<" + element;
    for (int i = 0; names[i]; ++i) xml += std::string(" ") + names[i] + "=\"" + escape(values[i]) + "\"";
    xml += ">";
    return;
  }

  auto attributes = attributeMap(names, values);
  // The version attribute is accepted and discarded.
  if (element == "storyboard" && parent.empty()) {
    takeOptional(attributes, "version", "1");
    // Returning right after a failed take leaves the error set, which ends the parse.
    if (!take(attributes, "initialScene", element, &s.document->initialScene, error)) return;
    noneLeft(attributes, element, error);
  } else if (element == "style" && parent == "storyboard") {
    s.inStyle = true;
  } else if (element == "scene" && parent == "storyboard") {
    s.document->scenes.emplace_back();
    s.scene = &s.document->scenes.back();
    if (!take(attributes, "id", element, &s.scene->id, error)) return;
    if (!take(attributes, "class", element, &s.scene->className, error)) return;
    s.scene->title = takeOptional(attributes, "title", "");
    // The root view id defaults to "view" when the scene does not name one.
    s.scene->tree.rootId = takeOptional(attributes, "root", "view");
    // A scene starts a fresh tree stack holding only its own tree.
    s.trees = {&s.scene->tree};
    noneLeft(attributes, element, error);
  } else if (element == "interface" && (parent == "scene" || parent == "cell")) {
    // The innermost open tree receives it, so an <interface> inside a <cell> belongs to that cell,
    // not to the scene.
    s.capturing = s.trees.back();
    if (!s.capturing->interfaceXml.empty()) return fail(error, "a scene or cell has one <interface>");
    s.interfaceDepth = 1;
    // The opening tag is written here because the copying branch above only handles elements
    // nested inside; endElement writes the closing tag.
    s.capturing->interfaceXml = "<interface>";
  } else if (element == "view" && (parent == "scene" || parent == "cell")) {
    auto& views = s.trees.back()->views;
    views.emplace_back();
    ViewDecl& view = views.back();
    if (!take(attributes, "id", element, &view.id, error)) return;
    if (!take(attributes, "class", element, &view.className, error)) return;
    // The attributes left after id and class become the view's own settings, which is why no
    // noneLeft check follows.
    view.attributes = std::move(attributes);
    s.views.push_back(&view);
  } else if (element == "cell" && parent == "view") {
    // A cell belongs to the innermost open <view>.
    auto& cells = s.views.back()->cells;
    cells.emplace_back();
    CellDecl& cell = cells.back();
    if (!take(attributes, "reuseIdentifier", element, &cell.reuseIdentifier, error)) return;
    cell.tree.rootId = takeOptional(attributes, "root", "cell");
    // Pushed so that views and an <interface> inside the cell go to the cell's tree; the cell's
    // end tag pops it.
    s.trees.push_back(&cell.tree);
    noneLeft(attributes, element, error);
  } else if (element == "outlet" && parent == "scene") {
    OutletDecl outlet;
    if (!take(attributes, "property", element, &outlet.property, error)) return;
    if (!take(attributes, "destination", element, &outlet.destination, error)) return;
    s.scene->outlets.push_back(outlet);
    noneLeft(attributes, element, error);
  } else if (element == "action" && parent == "scene") {
    ActionDecl action;
    if (!take(attributes, "source", element, &action.source, error)) return;
    if (!take(attributes, "event", element, &action.event, error)) return;
    if (!take(attributes, "selector", element, &action.selector, error)) return;
    s.scene->actions.push_back(action);
    noneLeft(attributes, element, error);
  } else if (element == "segue" && parent == "scene") {
    SegueDecl segue;
    if (!take(attributes, "identifier", element, &segue.identifier, error)) return;
    if (!take(attributes, "destination", element, &segue.destination, error)) return;
    // The kind defaults to push; checkDocument rejects any other value.
    segue.kind = takeOptional(attributes, "kind", "push");
    s.scene->segues.push_back(segue);
    noneLeft(attributes, element, error);
  } else {
    // Also reached by a known element in the wrong place, e.g. <outlet> inside <view>.
    fail(error, "unexpected <" + element + ">" + (parent.empty() ? "" : " inside <" + parent + ">"));
  }
}

void endElement(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
  auto& s = *static_cast<ParseState*>(data);
  const std::string element = name;
  // Popped before the copy check so the name stack stays balanced inside an <interface> as well.
  s.elements.pop_back();
  if (s.interfaceDepth > 0) {
    s.capturing->interfaceXml += "</" + element + ">";
    // Reaching zero means </interface> itself was closed, which ends the copying.
    if (--s.interfaceDepth == 0) s.capturing = nullptr;
    return;
  }
  // Each end tag pops only the stack its start tag pushed, keeping views and trees paired with
  // their elements.
  if (element == "view") s.views.pop_back();
  if (element == "cell") s.trees.pop_back();
  if (element == "scene") s.scene = nullptr;
  if (element == "style") s.inStyle = false;
}

void text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError** error) {
  auto& s = *static_cast<ParseState*>(data);
  if (s.interfaceDepth > 0) {
    // Text is escaped again so the copied interface stays well-formed; with CDATA treated as text,
    // CDATA content comes through here too.
    s.capturing->interfaceXml += escape(text, static_cast<gssize>(length));
  } else if (s.inStyle) {
    // Style text goes in raw and in document order, so several <style> elements add up.
    s.document->css.append(text, length);
  } else {
    // Anywhere else only whitespace between elements is allowed.
    for (gsize i = 0; i < length; ++i) {
      if (!g_ascii_isspace(text[i])) return fail(error, "unexpected text \"" + std::string(text, length) + "\"");
    }
  }
}

/// Checks one view tree: a root, unique ids, prototypes with unique identifiers.
bool checkTree(const ViewTree& tree, const std::string& where, std::string* error) {
  // A tree with no <interface> is rejected before its views are looked at.
  if (tree.interfaceXml.empty()) {
    *error = where + " has no <interface>";
    return false;
  }
  // Ids only need to be unique within one tree; a cell prototype's tree has ids of its own.
  std::set<std::string> ids;
  for (const auto& view : tree.views) {
    if (!ids.insert(view.id).second) {
      *error = where + ": the view \"" + view.id + "\" is declared twice";
      return false;
    }
    // Reuse identifiers only need to be unique among the cells of the same view.
    std::set<std::string> identifiers;
    for (const auto& cell : view.cells) {
      if (!identifiers.insert(cell.reuseIdentifier).second) {
        *error = where + ": the cell prototype \"" + cell.reuseIdentifier + "\" is declared twice";
        return false;
      }
      // The place in messages grows as it recurses, e.g. scene "main", cell "row".
      if (!checkTree(cell.tree, where + ", cell \"" + cell.reuseIdentifier + "\"", error)) return false;
    }
  }
  // The root is checked after the views, so a duplicate id is reported first.
  if (!tree.view(tree.rootId)) {
    *error = where + ": the root view \"" + tree.rootId + "\" is not declared";
    return false;
  }
  return true;
}

/// Checks the scenes against each other: ids, outlets, actions and segues point at what exists.
bool checkDocument(const StoryboardDocument& document, std::string* error) {
  // Tested first so an empty storyboard gets its own message instead of one about the initial
  // scene.
  if (document.scenes.empty()) {
    *error = "the storyboard has no scene";
    return false;
  }
  // scene() returns the first match, so this only asks that some scene has the initial id.
  if (!document.scene(document.initialScene)) {
    *error = "the initial scene \"" + document.initialScene + "\" does not exist";
    return false;
  }
  std::set<std::string> sceneIds;
  for (const auto& scene : document.scenes) {
    const std::string where = "scene \"" + scene.id + "\"";
    // Duplicate scene ids are rejected because lookups by id would only ever find the first.
    if (!sceneIds.insert(scene.id).second) {
      *error = where + " is declared twice";
      return false;
    }
    if (!checkTree(scene.tree, where, error)) return false;
    std::set<std::string> properties;
    for (const auto& outlet : scene.outlets) {
      if (!properties.insert(outlet.property).second) {
        *error = where + ": the outlet \"" + outlet.property + "\" is connected twice";
        return false;
      }
      if (!scene.tree.view(outlet.destination)) {
        *error = where + ": the outlet \"" + outlet.property + "\" points at \"" + outlet.destination +
                 "\", which is not a view of the scene";
        return false;
      }
    }
    for (const auto& action : scene.actions) {
      // The parsed event is only used to check that the name is known.
      UIControlEvents event;
      if (!controlEventFromName(action.event, &event)) {
        *error = where + ": the action \"" + action.selector + "\" names an unknown event \"" + action.event + "\"";
        return false;
      }
      // Sources and outlet destinations must be views of the scene's own tree; views inside cell
      // prototypes do not count.
      if (!scene.tree.view(action.source)) {
        *error = where + ": the action \"" + action.selector + "\" comes from \"" + action.source +
                 "\", which is not a view of the scene";
        return false;
      }
    }
    std::set<std::string> segues;
    for (const auto& segue : scene.segues) {
      if (!segues.insert(segue.identifier).second) {
        *error = where + ": the segue \"" + segue.identifier + "\" is declared twice";
        return false;
      }
      // A segue may lead to any scene of the document, its own scene included.
      if (!document.scene(segue.destination)) {
        *error = where + ": the segue \"" + segue.identifier + "\" leads to \"" + segue.destination +
                 "\", which is not a scene";
        return false;
      }
      // Push is the only kind accepted.
      if (segue.kind != "push") {
        *error = where + ": the segue \"" + segue.identifier + "\" is of an unknown kind \"" + segue.kind + "\"";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// A linear search returning the first view with the id; checkTree makes ids unique, so the first
// is the only one.
const ViewDecl* ViewTree::view(const std::string& id) const {
  for (const auto& decl : views) {
    if (decl.id == id) return &decl;
  }
  return nullptr;
}

const SegueDecl* SceneDecl::segue(const std::string& identifier) const {
  for (const auto& decl : segues) {
    if (decl.identifier == identifier) return &decl;
  }
  return nullptr;
}

const SceneDecl* StoryboardDocument::scene(const std::string& id) const {
  for (const auto& decl : scenes) {
    if (decl.id == id) return &decl;
  }
  return nullptr;
}

// The document is reset first; on failure it keeps what had been read up to the fault.
bool parseStoryboard(const std::string& text, StoryboardDocument* document, std::string* error) {
  *document = StoryboardDocument();
  ParseState state;
  state.document = document;
  // The callback is qualified with its namespace because the parameter named text hides it here;
  // passthrough and error callbacks are not used.
  const GMarkupParser parser = {startElement, endElement, storyboard::text, nullptr, nullptr};
  // Error position prefixing puts the line and column into GMarkup's messages.
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, static_cast<GMarkupParseFlags>(G_MARKUP_PREFIX_ERROR_POSITION | G_MARKUP_TREAT_CDATA_AS_TEXT), &state, nullptr);
  GError* gerror = nullptr;
  // end_parse catches input that stops with elements still open; it is skipped once parse has
  // already failed.
  const bool parsed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &gerror) &&
                      g_markup_parse_context_end_parse(context, &gerror);
  g_markup_parse_context_free(context);
  if (!parsed) {
    *error = gerror ? gerror->message : "the storyboard cannot be read";
    g_clear_error(&gerror);
    return false;
  }
  // Consistency is checked only after the text parsed as well-formed markup.
  return checkDocument(*document, error);
}

}  // namespace ui::storyboard
