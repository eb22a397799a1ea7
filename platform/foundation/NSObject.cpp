/*
 * Turns a type's mangled name into the unqualified name used for class lookup and object
 * descriptions. className and description both apply it to the object's dynamic type.
 */
#include "NSObject.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace foundation {

namespace {

// Drops namespaces and enclosing classes: "app::ViewController" -> "ViewController".
// Template arguments are kept whole ("Box<int>"), only the outer name is unqualified.
std::string unqualified(const std::string& name) {
  // Only the text before the first '<' is searched for "::", so "ns::Box<app::Item>" gives
  // "Box<app::Item>".
  const auto templateStart = name.find('<');
  const auto head = name.substr(0, templateStart);
  const auto lastColon = head.rfind("::");
  if (lastColon == std::string::npos) return name;
  return name.substr(lastColon + 2);
}

}  // namespace

std::string demangledClassName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, released here by free.
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  // When demangling fails, the raw mangled name is used instead, still passed through unqualified.
  const std::string full = (status == 0 && demangled) ? demangled.get() : type.name();
  return unqualified(full);
}

std::string NSObject::className() const { return demangledClassName(typeid(*this)); }

std::string NSObject::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + className() + ": " + address + ">";
}

}  // namespace foundation
