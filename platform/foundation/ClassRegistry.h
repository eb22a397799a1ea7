#pragma once
// Classes found by name: the application delegate and the storyboard's controllers.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "NSObject.h"

namespace foundation {

/// Makes a new instance of a registered class from an opaque creation argument
/// (the storyboard passes its coder; the application main passes nothing).
using ClassFactory = std::function<std::shared_ptr<NSObject>(const void* argument)>;

/// Makes the class findable by name; a second registration under the same name replaces the first.
void registerClass(const std::string& name, ClassFactory factory);
/// A new instance of the named class, or null when no class has that name.
std::shared_ptr<NSObject> makeInstanceOfClass(const std::string& name, const void* argument = nullptr);
/// True when a class is registered under the name.
bool isClassRegistered(const std::string& name);

/// The name under which a class is found: its unqualified C++ name.
template <class T>
std::string NSStringFromClass() {
  return demangledClassName(typeid(T));
}

}  // namespace foundation
