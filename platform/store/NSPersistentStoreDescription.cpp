/*
 * Appends the store type and the URL, or "nil" without one, to NSObject's description.
 */
#include "NSPersistentStoreDescription.h"

namespace store {

std::string NSPersistentStoreDescription::description() const {
  return NSObject::description() + " (type: " + type() + ", url: " + (url_ ? url_->absoluteString() : "nil") + ")";
}

}  // namespace store
