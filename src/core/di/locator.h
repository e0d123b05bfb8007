#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace oskro {

// Raised when a type is looked up that is not registered.
class LocatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The process-wide service container: maps an interface type to the object that
// serves it. Objects are held by shared pointer; unregistering or resetting
// disposes nothing (owners call dispose themselves before they unregister).
class Locator {
 public:
  template <class T>
  void registerSingleton(std::shared_ptr<T> object) {
    Entry entry;
    entry.object = std::move(object);
    entries_[std::type_index(typeid(T))] = std::move(entry);
  }

  // The factory runs at the first look-up; its object then serves every later one.
  template <class T>
  void registerLazySingleton(std::function<std::shared_ptr<T>()> factory) {
    Entry entry;
    entry.factory = [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); };
    entries_[std::type_index(typeid(T))] = std::move(entry);
  }

  template <class T>
  bool isRegistered() const {
    return entries_.count(std::type_index(typeid(T))) > 0;
  }

  // Fails with LocatorError when T is not registered.
  template <class T>
  std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(resolve(std::type_index(typeid(T))));
  }

  template <class T>
  void unregister() {
    entries_.erase(std::type_index(typeid(T)));
  }

  void reset() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<void> object;
    std::function<std::shared_ptr<void>()> factory;
  };
  std::shared_ptr<void> resolve(std::type_index type);

  std::unordered_map<std::type_index, Entry> entries_;
};

// The application's one container.
Locator& locator();

}  // namespace oskro
