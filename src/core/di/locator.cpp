#include "core/di/locator.h"

namespace oskro {

std::shared_ptr<void> Locator::resolve(std::type_index type) {
  auto it = entries_.find(type);
  if (it == entries_.end())
    throw LocatorError(std::string("Object/factory with type ") + type.name() + " is not registered");
  Entry& entry = it->second;
  if (!entry.object && entry.factory) {
    // The factory may itself look other types up; take it out first so that the
    // map can change while it runs.
    auto factory = entry.factory;
    auto object = factory();
    it = entries_.find(type);
    if (it == entries_.end())
      throw LocatorError(std::string("Object/factory with type ") + type.name() + " was unregistered while created");
    it->second.object = object;
    it->second.factory = nullptr;
    return object;
  }
  return entry.object;
}

Locator& locator() {
  static Locator instance;
  return instance;
}

}  // namespace oskro
