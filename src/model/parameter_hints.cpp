#include "model/parameter_hints.h"

#include <QHash>
#include <memory>

#include "model/device_parameter.h"

namespace oskro {

namespace {
struct Entry {
  std::weak_ptr<const void> lifetime;  // the node's; a new node at the same address has another
  ParameterHints hints;
};

// Never destroyed: nodes that outlive the statics still forget their hints on the way out.
QHash<const DeviceParameter*, Entry>& table() {
  static auto* entries = new QHash<const DeviceParameter*, Entry>;
  return *entries;
}

bool sameLifetime(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace

void setParameterHints(const DeviceParameter* node, ParameterHints hints) {
  if (!node) return;
  auto& entries = table();
  // Forget the hints of nodes that are gone before the table grows.
  if (entries.size() >= 1024 && entries.size() % 1024 == 0)
    entries.removeIf([](const auto& it) { return it.value().lifetime.expired(); });
  entries.insert(node, Entry{node->lifetime(), std::move(hints)});
}

void forgetParameterHints(const DeviceParameter* node) {
  auto& entries = table();
  if (!entries.isEmpty()) entries.remove(node);
}

ParameterHints parameterHints(const DeviceParameter* node) {
  const auto& entries = table();
  const auto it = entries.constFind(node);
  if (it == entries.constEnd() || it->lifetime.expired() || !sameLifetime(it->lifetime, node->lifetime())) return {};
  return it->hints;
}

}  // namespace oskro
