/*
 * Reads a whole file, parses it as a property list and keeps its root dictionary by value; lookups
 * point into that stored copy.
 */
#include "NSDictionary.h"

#include "FileIO.h"

namespace foundation {

std::shared_ptr<NSDictionary> NSDictionary::initWithContentsOfFile(const std::string& path) {
  std::string bytes;
  if (!fileio::readFile(path, bytes)) return nullptr;
  const auto root = plist::parse(bytes);
  // Valid property lists whose root is an array or scalar also give none.
  if (!root || !root->isDictionary()) return nullptr;
  return std::make_shared<NSDictionary>(*root->asDictionary());
}

const Value* NSDictionary::objectForKey(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace foundation
