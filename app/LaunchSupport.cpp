#include "LaunchSupport.h"

#include <iostream>

#include "interapp/AudioComponentDescription.h"

namespace vantrel {

std::string launchLine(const std::shared_ptr<foundation::NSObject>& controller) {
  std::string line = "Starting audiobus stuff:";
  line += controller ? "Optional(\"" + controller->description() + "\")" : "nil";
  return line;
}

namespace {

/// Reads one element; false (with the reason) when it breaks the list's rules.
bool readEntry(const foundation::Value& element, AudioComponentEntry& entry, std::string& why) {
  const auto* fields = element.asDictionary();
  if (!fields) {
    why = "is not a dictionary";
    return false;
  }
  const auto text = [&](const char* key, const std::string*& out) {
    const auto found = fields->find(key);
    out = found == fields->end() ? nullptr : found->second.asString();
    if (!out) why = std::string("has no string \"") + key + "\"";
    return out != nullptr;
  };
  const auto code = [&](const char* key, std::uint32_t& out) {
    const std::string* value = nullptr;
    if (!text(key, value)) return false;
    const auto parsed = interapp::fourCharCodeFromString(*value);
    if (!parsed) why = std::string("has a \"") + key + "\" that is not a four-character code: \"" + *value + "\"";
    out = parsed.value_or(0);
    return parsed.has_value();
  };
  const std::string* name = nullptr;
  if (!code("type", entry.type) || !code("subtype", entry.subtype) || !text("name", name) ||
      !code("manufacturer", entry.manufacturer)) {
    return false;
  }
  entry.name = *name;
  return true;
}

}  // namespace

std::vector<AudioComponentEntry> readAudioComponents(const foundation::NSDictionary& info) {
  std::vector<AudioComponentEntry> entries;
  const auto* list = info.objectForKey("AudioComponents");
  const auto* array = list ? list->asArray() : nullptr;
  if (!array) {
    std::cerr << "Vantrel: Info.plist has no \"AudioComponents\" array" << std::endl;
    return entries;
  }
  for (std::size_t index = 0; index < array->size(); ++index) {
    AudioComponentEntry entry;
    std::string why;
    if (readEntry((*array)[index], entry, why)) {
      entries.push_back(std::move(entry));
    } else {
      std::cerr << "Vantrel: Info.plist \"AudioComponents\" element " << index << " " << why << "; passed over"
                << std::endl;
    }
  }
  return entries;
}

void reportSessionFailure(const std::string& what, const foundation::NSErrorPtr& error) {
  std::cerr << "Vantrel: the audio session could not be " << what << " ("
            << (error ? error->localizedDescription() : std::string("no reason given"))
            << "); inter-app audio is not published" << std::endl;
}

}  // namespace vantrel
