/*
 * Keeps one process-wide map from class name to factory, guarded by a single mutex. Registration,
 * lookup and the existence check each take that lock, and lookup copies the factory out so that
 * construction runs unlocked.
 */
#include "ClassRegistry.h"

#include <map>
#include <mutex>

namespace foundation {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, ClassFactory> factories;
};

// A function-local static is built on first use, so registering from another file's static
// initialiser still finds it ready.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void registerClass(const std::string& name, ClassFactory factory) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.factories[name] = std::move(factory);
}

std::shared_ptr<NSObject> makeInstanceOfClass(const std::string& name, const void* argument) {
  ClassFactory factory;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.factories.find(name);
    if (it == r.factories.end()) return nullptr;
    // A copy, so re-registering the same name meanwhile cannot destroy the function while it runs.
    factory = it->second;
  }
  // Called outside the lock: a constructor may itself look classes up.
  return factory ? factory(argument) : nullptr;
}

bool isClassRegistered(const std::string& name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.factories.count(name) != 0;
}

}  // namespace foundation
