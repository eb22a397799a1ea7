/*
 * Reads the "AudioComponents" array of an information dictionary into AudioComponentEntry records.
 * readAudioComponents walks the elements in order and keeps those that readEntry accepts, turning
 * each rejection into one sentence in problems.
 */
#include "AudioComponentList.h"

namespace interapp {

namespace {

/// Reads one element; false (with the reason) when it breaks the list's rules.
bool readEntry(const foundation::Value& element, AudioComponentEntry& entry, std::string& why) {
  const auto* fields = element.asDictionary();
  if (!fields) {
    why = "is not a dictionary";
    return false;
  }
  // Looks up a string field. On failure it records the reason in why, which code relies on when a
  // code field is missing or is not a string.
  const auto text = [&](const char* key, const std::string*& out) {
    const auto found = fields->find(key);
    out = found == fields->end() ? nullptr : found->second.asString();
    if (!out) why = std::string("has no string \"") + key + "\"";
    return out != nullptr;
  };
  const auto code = [&](const char* key, std::uint32_t& out) {
    const std::string* value = nullptr;
    if (!text(key, value)) return false;
    const auto parsed = fourCharCodeFromString(*value);
    if (!parsed) why = std::string("has a \"") + key + "\" that is not a four-character code: \"" + *value + "\"";
    out = parsed.value_or(0);
    return parsed.has_value();
  };
  const std::string* name = nullptr;
  // The checks short-circuit in this order, so why names only the first broken field. The entry
  // may be partly filled when false is returned, and the caller then discards it.
  if (!code("type", entry.type) || !code("subtype", entry.subtype) || !text("name", name) ||
      !code("manufacturer", entry.manufacturer)) {
    return false;
  }
  entry.name = *name;
  // A version that is absent or not an integer is left unset, and no problem is reported for it.
  if (const auto found = fields->find("version"); found != fields->end() && found->second.asInteger()) {
    entry.version = *found->second.asInteger();
  }
  return true;
}

}  // namespace

std::vector<AudioComponentEntry> readAudioComponents(const foundation::NSDictionary& info,
                                                     std::vector<std::string>* problems) {
  std::vector<AudioComponentEntry> entries;
  const auto* list = info.objectForKey("AudioComponents");
  const auto* array = list ? list->asArray() : nullptr;
  if (!array) {
    if (problems) problems->push_back("Info.plist has no \"AudioComponents\" array");
    return entries;
  }
  for (std::size_t index = 0; index < array->size(); ++index) {
    AudioComponentEntry entry;
    std::string why;
    if (readEntry((*array)[index], entry, why)) {
      entries.push_back(std::move(entry));
    } else if (problems) {
      // The index is zero-based, for example: Info.plist "AudioComponents" element 2 has no string
      // "name"; passed over.
      problems->push_back("Info.plist \"AudioComponents\" element " + std::to_string(index) + " " + why +
                          "; passed over");
    }
  }
  return entries;
}

}  // namespace interapp
