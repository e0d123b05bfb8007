/*
 * Writes docking layouts to JSON and reads them back into new layouts. Writing walks the node tree
 * through nodeToJson, which emits each split with its two children and each container with its
 * panel ids, then adds the auto-hidden lists per strip and the extents per panel. Reading parses
 * the text and rejects non-objects and over-deep nesting. The Reader then builds the tree
 * recursively, registering each unknown panel id as it meets it. After the auto-hidden lists and
 * extents are read, pruneAutoHiddenPanels removes the hidden ids from the tree, so a panel does
 * not stay both docked and parked.
 */
#include "docking/model/dock_persistence.h"

#include <QSet>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace oskro {

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

[[noreturn]] void typeFailure(const std::string& what) {
  throw DockLayoutJsonError(DockLayoutJsonError::Kind::type, "Layout JSON: " + what);
}

[[noreturn]] void decodingFailure(const std::string& what) {
  throw DockLayoutJsonError(DockLayoutJsonError::Kind::decoding, "Invalid layout JSON: " + what);
}

// True when arrays and objects nest deeper than the limit (the value itself is level 1).
// Iterative, so that hostile nesting cannot exhaust the stack.
bool nestsDeeperThan(const Json& value, int limit) {
  // Depth-first with an explicit stack. Each entry pairs a node with its level.
  std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    // Scalars never count toward depth: with a limit of 2, {"a":[1]} passes, because the array
    // sits at level 2 and the 1 at level 3 is skipped.
    if (!node->is_structured()) continue;
    if (depth > limit) return true;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

// The member, or null when absent (absent and null read the same).
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  // Callers can treat an explicit null like a missing key, so "ratio": null fails as "not a
  // number".
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A number as an integer: fractions are cut toward zero, values beyond int saturate.
int toInt(const Json& number) {
  if (number.is_number_unsigned()) {
    const auto v = number.get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
  }
  if (number.is_number_integer()) {
    const auto v = number.get<std::int64_t>();
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
  }
  // The comparisons are negated so that NaN fails the first test and gives INT_MAX. For example,
  // 2.9 gives 2, -2.9 gives -2, and 3e10 gives INT_MAX.
  const double v = number.get<double>();
  if (!(v < static_cast<double>(INT_MAX))) return INT_MAX;
  if (!(v > static_cast<double>(INT_MIN))) return INT_MIN;
  return static_cast<int>(v);
}

// The text of a "kind" value in a failure message.
QString kindText(const Json* kind) {
  if (!kind) return QStringLiteral("null");
  if (kind->is_string()) return QString::fromStdString(kind->get<std::string>());
  // Any other value is shown as compact JSON, with invalid UTF-8 replaced instead of throwing. A
  // kind of 3 reads "Unknown node kind: 3".
  return QString::fromStdString(kind->dump(-1, ' ', false, Json::error_handler_t::replace));
}

class Reader {
 public:
  // Holds only references, so the registry and resolver must outlive the Reader. importFromJson
  // keeps both alive for its whole run.
  Reader(DockPanelRegistry& registry, const DockPanelResolver& resolver)
      : registry_(registry), resolver_(resolver) {}

  // An existing registration wins over the resolver, so a known id is never resolved again or
  // replaced. Without a resolver, or when it returns none, the id gets a spec with no builder,
  // which makes it a placeholder.
  void ensureRegistered(const QString& id) {
    if (registry_.has(id)) return;
    std::optional<DockPanelSpec> spec;
    if (resolver_) spec = resolver_(id);
    if (!spec) {
      spec = DockPanelSpec{id, QStringLiteral("Missing: ") + id, {}, DockSide::center, {}};
    }
    registry_.registerPanel(*spec);
  }

  // Recurses once per split child. The nesting check in importFromJson runs before any Reader
  // call, and it bounds this recursion.
  DockNodePtr node(const Json& json) {
    const Json* kind = member(json, "kind");
    if (kind && kind->is_string() && kind->get_ref<const std::string&>() == "split") {
      const Json* axis = member(json, "axis");
      // Any axis other than the string "horizontal" reads as vertical, including a missing one.
      const bool horizontal =
          axis && axis->is_string() && axis->get_ref<const std::string&>() == "horizontal";
      const Json* ratio = member(json, "ratio");
      if (!ratio || !ratio->is_number()) typeFailure("\"ratio\" of a split must be a number");
      // The ratio is taken as given, with no range check here.
      const double r = ratio->get<double>();
      // a is read before b, so the panels under a are registered first.
      DockNodePtr a = node(childObject(json, "a"));
      DockNodePtr b = node(childObject(json, "b"));
      return SplitNode::make(horizontal ? SplitAxis::horizontal : SplitAxis::vertical, r,
                             std::move(a), std::move(b));
    }
    if (kind && kind->is_string() && kind->get_ref<const std::string&>() == "container") {
      const Json* ids = member(json, "panelIds");
      if (ids && !ids->is_array()) typeFailure("\"panelIds\" must be an array of strings");
      const Json* active = member(json, "activeIndex");
      if (active && !active->is_number()) typeFailure("\"activeIndex\" must be a number");
      // A missing activeIndex means 0. A number goes through toInt, so 1.7 gives 1. The index is
      // not checked against panelIds here.
      const int activeIndex = active ? toInt(*active) : 0;
      DockSide side = DockSide::center;
      // An unknown or non-string side falls back to center, as does "center" itself.
      if (const Json* s = member(json, "side"); s && s->is_string()) {
        const auto& name = s->get_ref<const std::string&>();
        if (name == "left") side = DockSide::left;
        if (name == "right") side = DockSide::right;
        if (name == "bottom") side = DockSide::bottom;
      }
      QStringList panelIds;
      // A missing panelIds gives an empty container. Duplicate ids are kept as written.
      if (ids) {
        for (const auto& element : *ids) {
          if (!element.is_string()) typeFailure("\"panelIds\" must be an array of strings");
          const QString id = QString::fromStdString(element.get<std::string>());
          ensureRegistered(id);
          panelIds.append(id);
        }
      }
      return ContainerNode::make(std::move(panelIds), side, activeIndex);
    }
    // A missing or null kind also ends here and reads as "Unknown node kind: null".
    throw std::invalid_argument((QStringLiteral("Unknown node kind: ") + kindText(kind)).toStdString());
  }

 private:
  static const Json& childObject(const Json& split, const char* key) {
    const Json* child = member(split, key);
    if (!child || !child->is_object()) {
      typeFailure(std::string("\"") + key + "\" of a split must be an object");
    }
    return *child;
  }

  DockPanelRegistry& registry_;
  const DockPanelResolver& resolver_;
};

void collectIds(const QStringList& list, QSet<QString>& into) {
  for (const auto& id : list) into.insert(id);
}

// Collapse used after pruning: an empty container next to anything gives way to it; a
// split of two empty containers becomes its b.
DockNodePtr collapseAfterPrune(const DockNodePtr& node) {
  // Post-order, so collapsing a child can expose an empty container to its parent. For example,
  // split(split(empty, empty), X): the inner split becomes its empty b, then the outer split sees
  // an empty a and returns X. The existing split objects are rewritten in place.
  auto s = asSplit(node);
  if (!s) return node;
  s->a = collapseAfterPrune(s->a);
  s->b = collapseAfterPrune(s->b);
  if (isEmptyContainer(s->a)) return s->b;
  if (isEmptyContainer(s->b)) return s->a;
  return s;
}

}  // namespace

// --- Writing -----------------------------------------------------------------------

Json DockPersistence::nodeToJson(const DockNodePtr& node) {
  if (auto s = asSplit(node)) {
    Json j = Json::object();
    j["kind"] = "split";
    j["axis"] = std::string(splitAxisName(s->axis));
    j["ratio"] = s->ratio;
    j["a"] = nodeToJson(s->a);
    j["b"] = nodeToJson(s->b);
    return j;
  }
  if (auto c = asContainer(node)) {
    Json j = Json::object();
    j["kind"] = "container";
    Json ids = Json::array();
    for (const auto& id : c->panelIds) ids.push_back(utf8(id));
    j["panelIds"] = std::move(ids);
    j["activeIndex"] = c->activeIndex;
    j["side"] = std::string(dockSideName(c->side));
    if (c->groupId) j["groupId"] = utf8(*c->groupId);
    return j;
  }
  // Anything else is written as JSON null. Reading that back fails, because the root and split
  // children must be objects.
  return nullptr;
}

Json DockLayout::toJson() const {
  Json j = Json::object();
  j["root"] = DockPersistence::nodeToJson(root);
  Json hidden = Json::object();
  // Every strip is written, even an empty one, in the order left, right, bottom.
  for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
    Json list = Json::array();
    for (const auto& id : autoHidden[side]) list.push_back(utf8(id));
    hidden[std::string(autoSideName(side))] = std::move(list);
  }
  j["autoHidden"] = std::move(hidden);
  Json extents = Json::object();
  for (const auto& [id, extent] : autoHideExtent) extents[utf8(id)] = extent;
  j["autoHideExtent"] = std::move(extents);
  return j;
}

QString DockLayout::exportPerspectiveJson() const {
  // Compact output. Text that is not valid UTF-8 is replaced instead of making dump throw.
  return QString::fromStdString(toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

// --- Reading -----------------------------------------------------------------------

DockLayout DockPersistence::importFromJsonString(std::string_view text,
                                                 std::shared_ptr<DockPanelRegistry> registry,
                                                 const DockPanelResolver& resolver) {
  Json decoded;
  try {
    decoded = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // Drop the library's "[json.exception....] " prefix.
    std::string message = e.what();
    // Only a message that starts with '[' and contains "] " is trimmed. Any other message passes
    // through whole.
    if (const auto end = message.find("] "); !message.empty() && message[0] == '[' &&
                                              end != std::string::npos) {
      message.erase(0, end + 2);
    }
    decodingFailure(message);
  }
  // A top-level array or number counts as a decoding failure here, while importFromJson reports
  // the same case as a type failure.
  if (!decoded.is_object()) decodingFailure("the top level is not an object");
  return importFromJson(decoded, std::move(registry), resolver);
}

DockLayout DockPersistence::importFromJsonString(const QString& text,
                                                 std::shared_ptr<DockPanelRegistry> registry,
                                                 const DockPanelResolver& resolver) {
  // The bytes stay alive until the nested call returns, which covers the view's whole use.
  const QByteArray bytes = text.toUtf8();
  return importFromJsonString(std::string_view(bytes.constData(), bytes.size()),
                              std::move(registry), resolver);
}

DockLayout DockPersistence::importFromJson(const Json& object,
                                           std::shared_ptr<DockPanelRegistry> registry,
                                           const DockPanelResolver& resolver) {
  if (!object.is_object()) typeFailure("a layout must be an object");
  // Checked before any reading, so a document that is too deep registers nothing.
  if (nestsDeeperThan(object, kMaxNesting)) {
    decodingFailure("nested deeper than " + std::to_string(kMaxNesting) + " levels");
  }
  Reader reader(*registry, resolver);

  const Json* root = member(object, "root");
  // A missing or null root fails before any panel is registered.
  if (!root || !root->is_object()) typeFailure("\"root\" must be an object");
  DockLayout layout(registry, reader.node(*root));

  if (const Json* hidden = member(object, "autoHidden")) {
    if (!hidden->is_object()) typeFailure("\"autoHidden\" must be an object");
    for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
      const Json* list = member(*hidden, std::string(autoSideName(side)).c_str());
      // The hidden lists are read leniently, unlike the tree: a missing or non-array side is
      // skipped, and non-string entries are dropped silently.
      if (!list || !list->is_array()) continue;
      for (const auto& element : *list) {
        if (!element.is_string()) continue;
        const QString id = QString::fromStdString(element.get<std::string>());
        reader.ensureRegistered(id);
        layout.autoHidden[side].append(id);
      }
    }
  }

  if (const Json* extents = member(object, "autoHideExtent")) {
    if (!extents->is_object()) typeFailure("\"autoHideExtent\" must be an object");
    for (const auto& [key, value] : extents->items()) {
      // Extents are strict, so one non-number value fails the whole import. The keys are not
      // checked against the registry or the hidden lists.
      if (!value.is_number()) typeFailure("the extents in \"autoHideExtent\" must be numbers");
      layout.autoHideExtent.insertOrAssign(QString::fromStdString(key), value.get<double>());
    }
  }

  pruneAutoHiddenPanels(layout);
  return layout;
}

void DockPersistence::pruneAutoHiddenPanels(DockLayout& layout) {
  QSet<QString> hidden;
  for (const auto& list : layout.autoHidden.lists) collectIds(list, hidden);
  // When nothing is hidden, the tree is returned as it was, including any empty containers it
  // arrived with.
  if (hidden.isEmpty()) return;
  layout.visitContainers([&](const ContainerNodePtr& c) {
    c->panelIds.removeIf([&](const QString& id) { return hidden.contains(id); });
    // Keeps activeIndex inside the shrunk list. For example, with three ids and active index 2,
    // removing one leaves 2 ids and active index 1. An emptied container gets 0. An index already
    // in range stays as it is, even if it now points at another panel.
    if (c->activeIndex >= c->panelIds.size()) {
      c->activeIndex = c->panelIds.isEmpty() ? 0 : static_cast<int>(c->panelIds.size() - 1);
    }
  });
  layout.root = collapseAfterPrune(layout.root);
}

}  // namespace oskro
