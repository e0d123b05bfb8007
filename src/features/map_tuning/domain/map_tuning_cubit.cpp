/*
 * Holds the map tuning workspace state. Every change goes through publish, which raises the
 * revision and emits stateChanged. Layout and registry are shared objects changed in place before
 * publishing, and equality ignores them, so listeners see their changes only through the new
 * revision. Opening a panel registers its spec in the registry and then places its id in the
 * layout. Closing a panel strips the id from containers, auto-hide strips, extents and side
 * memory, then collapses emptied containers. The last state is written out as JSON and read back,
 * with resolverFor letting the layout reader build specs from the given maps.
 */
#include "features/map_tuning/domain/map_tuning_cubit.h"

#include <QHash>
#include <nlohmann/json.hpp>

#include "docking/model/dock_node.h"
#include "docking/model/dock_persistence.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro {

using Json = nlohmann::ordered_json;

namespace {

bool sameSet(const QStringList& a, const QStringList& b) {
  // Order and duplicates are ignored: ["a","b"] equals ["b","a","a"].
  return QSet<QString>(a.begin(), a.end()) == QSet<QString>(b.begin(), b.end());
}

void collectIds(const DockNodePtr& node, QStringList& ids) {
  if (auto c = asContainer(node)) {
    // A split walks a before b, so ids come in depth-first, left-first order.
    ids.append(c->panelIds);
  } else if (auto s = asSplit(node)) {
    collectIds(s->a, ids);
    collectIds(s->b, ids);
  }
}

void removeEverywhere(const DockNodePtr& node, const QString& id) {
  if (auto c = asContainer(node)) {
    c->panelIds.removeAll(id);
    // This keeps activeIndex in range. With [x,y,z] active at 2, removing z moves it to 1; an
    // emptied container gets 0. Removing an earlier id does not shift the index.
    if (c->activeIndex >= c->panelIds.size()) c->activeIndex = c->panelIds.isEmpty() ? 0 : int(c->panelIds.size()) - 1;
  } else if (auto s = asSplit(node)) {
    removeEverywhere(s->a, id);
    removeEverywhere(s->b, id);
  }
}

// An empty container becomes a fresh empty one of its side; a split whose one child is an empty
// container gives way to the other child (the second when both are empty).
DockNodePtr collapse(const DockNodePtr& node) {
  if (auto c = asContainer(node)) {
    if (c->panelIds.isEmpty()) return ContainerNode::make({}, c->side, 0, std::nullopt);
    return c;
  }
  auto s = asSplit(node);
  if (!s) return node;
  // Children collapse first, so an emptiness deep in the tree folds upward in a single pass.
  s->a = collapse(s->a);
  s->b = collapse(s->b);
  if (isEmptyContainer(s->a)) return s->b;
  if (isEmptyContainer(s->b)) return s->a;
  return s;
}

ContainerNodePtr firstContainer(const DockNodePtr& node, const std::function<bool(const ContainerNode&)>& pred) {
  // The search is depth-first with a before b, and returns the first container that satisfies
  // pred.
  if (auto c = asContainer(node)) return pred(*c) ? c : nullptr;
  if (auto s = asSplit(node)) {
    if (auto hit = firstContainer(s->a, pred)) return hit;
    return firstContainer(s->b, pred);
  }
  return nullptr;
}

// The text form of a JSON value: a string as it is, anything else as its JSON.
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Non-strings are compact JSON, so 5 gives "5" and true gives "true". The replace handler keeps
  // invalid UTF-8 from throwing.
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

// --- state ------------------------------------------------------------------------------------

MapTuningState MapTuningState::initial() {
  MapTuningState s;
  s.registry = std::make_shared<DockPanelRegistry>();
  // The layout is built over the new registry, so the two share it.
  s.layout = std::make_shared<DockLayout>(DockLayout::fromPanels(s.registry));
  return s;
}

MapTuningState MapTuningState::copyWith(qint64 newRevision, Changes c) const {
  MapTuningState s = *this;
  s.revision = newRevision;
  // A present optional replaces the field even when its value is empty; for example, filterText ""
  // clears the filter.
  if (c.layout) s.layout = *c.layout;
  if (c.registry) s.registry = *c.registry;
  if (c.filterText) s.filterText = *c.filterText;
  if (c.expandedKeys) s.expandedKeys = *c.expandedKeys;
  if (c.fitHeatmapToTab) s.fitHeatmapToTab = *c.fitHeatmapToTab;
  return s;
}

bool MapTuningState::operator==(const MapTuningState& o) const {
  return revision == o.revision && filterText == o.filterText && sameSet(expandedKeys, o.expandedKeys) &&
         fitHeatmapToTab == o.fitHeatmapToTab;
}

QString MapTuningState::toString() const {
  return QStringLiteral("MapTuningState(revision: %1, filterText: %2, expandedKeys: {%3}, fitHeatmapToTab: %4)")
      .arg(revision)
      .arg(filterText, expandedKeys.join(QStringLiteral(", ")), fitHeatmapToTab ? "true" : "false");
}

size_t qHash(const MapTuningState& s, size_t seed) {
  const QSet<QString> keys(s.expandedKeys.begin(), s.expandedKeys.end());
  // The commutative hash over a set agrees with operator==, so key order and duplicates do not
  // change the hash.
  return qHashMulti(seed, s.revision, s.filterText, qHashRangeCommutative(keys.begin(), keys.end()), s.fitHeatmapToTab);
}

// --- holder -----------------------------------------------------------------------------------

MapTuningCubit::MapTuningCubit(std::shared_ptr<MapTuningPanelBuilders> builders, QObject* parent)
    : QObject(parent), builders_(std::move(builders)) {}

void MapTuningCubit::publish(MapTuningState::Changes changes) {
  // Every publish raises the revision, so even a call with no changes yields a state unequal to
  // the last one.
  state_ = state_.copyWith(state_.revision + 1, std::move(changes));
  emit stateChanged(state_);
}

DockPanelBuilder MapTuningCubit::livePanel(const QString& mapId) const {
  // Without builders, a panel gets a default-constructed builder.
  return builders_ ? builders_->livePanel(mapId) : DockPanelBuilder{};
}

QStringList MapTuningCubit::collectOpenPanelIds() const {
  QStringList ids;
  collectIds(state_.layout->root, ids);
  // An id docked in two containers is listed only once.
  ids.removeDuplicates();
  return ids;
}

void MapTuningCubit::removePanelCompletely(const QString& id) {
  DockLayout& layout = *state_.layout;
  removeEverywhere(layout.root, id);
  for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
    QStringList& strip = layout.autoHidden[side];
    // Each strip loses at most one occurrence of the id.
    if (const auto at = strip.indexOf(id); at >= 0) strip.removeAt(at);
  }
  layout.clearAutoHideExtent(id);
  layout.panelSides.remove(id);
  // Collapsing runs only after every removal, so containers emptied above are pruned.
  layout.root = collapse(layout.root);
}

void MapTuningCubit::toggleMapTab(MapDataTableModel& map, const QString& treeKey) {
  const QString id = map.meta().mapId;
  // An id that sits only in an auto-hide strip is not found here, so toggling it takes the opening
  // path.
  if (collectOpenPanelIds().contains(id)) {
    removePanelCompletely(id);
    // The registry entry goes too, so reopening the panel registers it afresh.
    if (state_.registry->has(id)) state_.registry->unregister(id);
    publish();
    return;
  }
  openMapAsTab(map, treeKey);
}

void MapTuningCubit::openMapAsTab(MapDataTableModel& map, const QString& treeKey) {
  // Registering publishes once and adding the panel publishes again, so one open emits two states.
  ensurePanelRegistered(map, treeKey);
  state_.layout->addPanel(map.meta().mapId, DockSide::center);
  publish();
}

void MapTuningCubit::ensurePanelRegistered(MapDataTableModel& map, const QString& treeKey) {
  const QString id = map.meta().mapId;
  state_.registry->registerPanel(DockPanelSpec{id, map.meta().name, livePanel(id), DockSide::center, treeKey});
  publish();
}

void MapTuningCubit::syncOpenTabsWithLatestMaps(const std::vector<MapDataTableModel*>& maps,
                                                const QSet<QString>& /*pendingMapIds*/) {
  const QStringList open = collectOpenPanelIds();
  for (const QString& id : open) {
    MapDataTableModel* first = nullptr;
    // Null entries are skipped, and the first map with the id wins.
    for (MapDataTableModel* map : maps) {
      if (map && map->meta().mapId == id) {
        first = map;
        break;
      }
    }
    if (!first) {
      // Every open id the new maps lack is removed from the layout and the registry, custom
      // screens included.
      removePanelCompletely(id);
      if (state_.registry->has(id)) state_.registry->unregister(id);
      continue;
    }
    // The spec is registered again with the tuner page of the new map object, and without a tree
    // key.
    state_.registry->registerPanel(DockPanelSpec{id, first->meta().name,
                                                 builders_ ? builders_->tunerPage(first) : DockPanelBuilder{},
                                                 DockSide::center, std::nullopt});
  }
  // A single publish covers the whole sync, even when nothing changed.
  publish();
}

void MapTuningCubit::openCustomScreen(const QString& className, DockPanelBuilder builder) {
  const QString id = className;
  if (!state_.registry->has(id)) {
    QString title = className;
    // Every occurrence of "Screen" is removed: "DataLoggerScreen" gives "DataLogger".
    title.remove(QStringLiteral("Screen"));
    // Only the first call registers; a builder passed in later calls for the same class is not
    // used.
    state_.registry->registerPanel(DockPanelSpec{id, title, std::move(builder), DockSide::center, std::nullopt});
  }
  DockLayout& layout = *state_.layout;
  // Already docked anywhere: shown where it is, never listed twice.
  if (auto holder = firstContainer(layout.root, [&](const ContainerNode& c) { return c.panelIds.contains(id); })) {
    holder->activateById(id);
  } else if (auto target = firstContainer(layout.root, [](const ContainerNode& c) { return c.side == DockSide::center; })) {
    target->panelIds.append(id);
    target->activeIndex = int(target->panelIds.size()) - 1;
  } else {
    // Without a centre container, the layout's own addPanel places the id.
    layout.addPanel(id, DockSide::center);
  }
  publish();
}

void MapTuningCubit::setFilterText(const QString& text) {
  // An unchanged text returns early, with no new revision and no signal.
  if (text == state_.filterText) return;
  MapTuningState::Changes c;
  c.filterText = text;
  publish(std::move(c));
}

void MapTuningCubit::toggleExpanded(const QString& key) {
  QStringList keys = state_.expandedKeys;
  // removeAll and the contains check together keep expandedKeys free of duplicates.
  if (keys.contains(key))
    keys.removeAll(key);
  else
    keys.append(key);
  MapTuningState::Changes c;
  c.expandedKeys = keys;
  publish(std::move(c));
}

void MapTuningCubit::setFitHeatmapToTab(bool value) {
  if (value == state_.fitHeatmapToTab) return;
  MapTuningState::Changes c;
  c.fitHeatmapToTab = value;
  publish(std::move(c));
}

void MapTuningCubit::resetLayout() {
  // Fresh registry and layout objects replace the old ones, and the revision restarts at 0.
  // Holders of the old shared pointers keep the old objects.
  state_ = MapTuningState::initial();
  emit stateChanged(state_);
}

QString MapTuningCubit::exportLastState() const {
  Json out = Json::object();
  out["version"] = 1;
  // The layout's text is parsed so that it nests as a JSON object rather than as a string.
  out["layout"] = Json::parse(state_.layout->exportPerspectiveJson().toStdString());
  out["filterText"] = state_.filterText.toStdString();
  Json keys = Json::array();
  for (const QString& key : state_.expandedKeys) keys.push_back(key.toStdString());
  out["expandedKeys"] = std::move(keys);
  out["fitHeatmapToTab"] = state_.fitHeatmapToTab;
  return QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

DockPanelResolver MapTuningCubit::resolverFor(const std::vector<MapDataTableModel*>& maps) const {
  // The resolver captures this and a copy of maps, so it must not outlive the cubit.
  return [this, maps](const QString& id) -> std::optional<DockPanelSpec> {
    for (MapDataTableModel* map : maps)
      if (map && map->meta().mapId == id)
        return DockPanelSpec{id, map->meta().name, livePanel(id), DockSide::center, std::nullopt};
    return std::nullopt;
  };
}

void MapTuningCubit::importLastState(const QString& text, const std::vector<MapDataTableModel*>& maps,
                                     const QSet<QString>& pendingMapIds) {
  const QByteArray bytes = text.toUtf8();
  // The parse does not throw: failure gives a discarded value.
  Json decoded = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (decoded.is_discarded() || !decoded.is_object()) {
    // Text that is not an object, or not JSON at all, is read whole as a perspective.
    importPerspective(text, maps, pendingMapIds);
    return;
  }
  const auto layoutAt = decoded.find("layout");
  // A missing or null "layout" means the whole text is itself the layout.
  const bool ownLayout = layoutAt != decoded.end() && !layoutAt->is_null();
  // A layout inside is read as it stands; a last state stored as a bare layout is one.
  DockLayout layout =
      ownLayout ? (layoutAt->is_object()
                       ? DockPersistence::importFromJson(*layoutAt, state_.registry, resolverFor(maps))
                       : DockPersistence::importFromJsonString(
                             layoutAt->dump(-1, ' ', false, Json::error_handler_t::replace), state_.registry,
                             resolverFor(maps)))
                : DockPersistence::importFromJsonString(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                        state_.registry, resolverFor(maps));
  // The keys stay as they were unless "expandedKeys" is an array. Then they are replaced,
  // deduplicated, and non-strings are kept as their JSON, so 3 gives "3".
  QStringList keys = state_.expandedKeys;
  if (const auto at = decoded.find("expandedKeys"); at != decoded.end() && at->is_array()) {
    keys.clear();
    for (const Json& element : *at) {
      const QString key = textForm(element);
      if (!keys.contains(key)) keys.append(key);
    }
  }
  QString filter = state_.filterText;
  // Any non-null value is accepted as the filter; a number 12 becomes "12".
  if (const auto at = decoded.find("filterText"); at != decoded.end() && !at->is_null()) filter = textForm(*at);
  bool fit = state_.fitHeatmapToTab;
  // The switch changes only for a real boolean; "true" as a string is ignored.
  if (const auto at = decoded.find("fitHeatmapToTab"); at != decoded.end() && at->is_boolean()) fit = at->get<bool>();
  MapTuningState::Changes c;
  // The layout is read before anything is published, so all four fields change together in one
  // publish.
  c.layout = std::make_shared<DockLayout>(std::move(layout));
  c.filterText = filter;
  c.expandedKeys = keys;
  c.fitHeatmapToTab = fit;
  publish(std::move(c));
}

void MapTuningCubit::importPerspective(const QString& text, const std::vector<MapDataTableModel*>& maps,
                                       const QSet<QString>&) {
  // Only the layout is replaced; the filter, expanded keys and fit switch stay as they were.
  DockLayout layout = DockPersistence::importFromJsonString(text, state_.registry, resolverFor(maps));
  MapTuningState::Changes c;
  c.layout = std::make_shared<DockLayout>(std::move(layout));
  publish(std::move(c));
}

}  // namespace oskro
