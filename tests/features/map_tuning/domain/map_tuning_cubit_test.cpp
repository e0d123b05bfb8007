/*
 * Checks MapTuningCubit, which keeps a MapTuningState holding the dock layout, the panel registry,
 * the tree filter text, the expanded keys and the heatmap fit flag, and publishes it through
 * stateChanged. The tests cover opening and closing map tabs, docking custom screens, syncing
 * after maps reload, resetting, and saving and restoring the last state as compact JSON. Each test
 * counts how many states a call publishes, then reads the layout and registry. NamingBuilders
 * records which panel builder the cubit asked for, so live panels and tuner pages can be told
 * apart.
 */
#include "features/map_tuning/domain/map_tuning_cubit.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QWidget>

#include "docking/model/dock_node.h"
#include "docking/model/dock_persistence.h"
#include "model/controllers/map_data_table_model.h"

using namespace oskro;

namespace {

// Builders that name what they would build, so that tests can tell the kinds apart.
struct NamingBuilders final : MapTuningPanelBuilders {
  // One entry per builder request, "live:<id>" or "page:<name>", kept in order of the calls.
  QStringList made;
  DockPanelBuilder livePanel(const QString& mapId) override {
    made << "live:" + mapId;
    // The builders return no widget, so these tests never create a widget.
    return [](QWidget*) -> QWidget* { return nullptr; };
  }
  DockPanelBuilder tunerPage(MapDataTableModel* map) override {
    made << "page:" + map->meta().name;
    return [](QWidget*) -> QWidget* { return nullptr; };
  }
};

// The id becomes the panel id and the name becomes the registry title in the tests below.
std::unique_ptr<MapDataTableModel> makeMap(const QString& id, const QString& name) {
  auto map = std::make_unique<MapDataTableModel>();
  MapMetaData meta;
  meta.mapId = id;
  meta.name = name;
  map->setMapMetaData(meta);
  return map;
}

class MapTuningCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connected before any call, so every published state is counted.
    QObject::connect(&cubit, &MapTuningCubit::stateChanged, [this](const MapTuningState&) { ++published; });
    a = makeMap("a", "Map A");
    b = makeMap("b", "Map B");
    c = makeMap("c", "Map C");
  }
  std::vector<MapDataTableModel*> maps() { return {a.get(), b.get(), c.get()}; }
  // Tests change the layout through this reference, and the cubit's next calls see those changes,
  // as the auto-hide case shows.
  DockLayout& layout() { return *cubit.state().layout; }
  // Returns how many states the call published.
  template <typename F>
  int publishes(F&& f) {
    const int before = published;
    f();
    return published - before;
  }

  std::shared_ptr<NamingBuilders> builders = std::make_shared<NamingBuilders>();
  // builders is declared above cubit, so it is already built when the cubit takes it.
  MapTuningCubit cubit{builders};
  int published = 0;
  // The fixture owns the maps; maps() hands the cubit raw pointers that stay valid for the whole
  // test.
  std::unique_ptr<MapDataTableModel> a, b, c;
};

}  // namespace

TEST_F(MapTuningCubitTest, StartsEmptyAndComparesByRevisionFilterKeysAndFit) {
  const MapTuningState& s = cubit.state();
  EXPECT_EQ(s.revision, 0);
  EXPECT_EQ(s.registry->size(), 0u);
  auto root = asContainer(s.layout->root);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isEmpty());
  EXPECT_EQ(root->side, DockSide::center);
  EXPECT_TRUE(s.fitHeatmapToTab);
  EXPECT_FALSE(cubit.lastStateRestored());
  cubit.markLastStateRestored();
  EXPECT_TRUE(cubit.lastStateRestored());

  MapTuningState x = MapTuningState::initial();
  // Equality ignores which layout and registry objects a state points to, and the order of
  // expandedKeys, whose hash matches too. Revision, filter text and the fit flag each make states
  // differ.
  MapTuningState y = MapTuningState::initial();  // other layout and registry objects
  EXPECT_EQ(x, y);
  x.expandedKeys = {"k1", "k2"};
  y.expandedKeys = {"k2", "k1"};
  EXPECT_EQ(x, y);
  EXPECT_EQ(qHash(x), qHash(y));
  EXPECT_NE(x, x.copyWith(1));
  MapTuningState::Changes filter;
  filter.filterText = QString("f");
  EXPECT_NE(x, x.copyWith(0, filter));
  MapTuningState::Changes fit;
  fit.fitHeatmapToTab = false;
  EXPECT_NE(x, x.copyWith(0, fit));
  // copyWith keeps the same layout object rather than making a new one.
  EXPECT_EQ(x.copyWith(7).layout, x.layout);
  EXPECT_TRUE(x.toString().contains("revision: 0"));
}

TEST_F(MapTuningCubitTest, TogglingOpensWithItsGroupAndClosesCompletely) {
  // Opening publishes two states and asks for a live panel; the registry entry takes the map's
  // name, the given group and the centre side.
  EXPECT_EQ(publishes([&] { cubit.toggleMapTab(*a, "tree/a"); }), 2);
  EXPECT_EQ(cubit.collectOpenPanelIds(), QStringList{"a"});
  const auto& entry = cubit.state().registry->getById("a");
  EXPECT_EQ(entry.title, "Map A");
  EXPECT_EQ(entry.groupId, std::optional<QString>("tree/a"));
  EXPECT_EQ(entry.side, DockSide::center);
  EXPECT_EQ(builders->made, QStringList{"live:a"});

  // A different group id is placed beside the first panel, so the root becomes a split.
  cubit.toggleMapTab(*b, "tree/b");  // own group: beside, not a tab
  EXPECT_EQ(cubit.collectOpenPanelIds(), (QStringList{"a", "b"}));
  EXPECT_NE(asSplit(layout().root), nullptr);

  // Closing publishes once. The revision count is 2 + 2 for the two opens plus 1 for this close,
  // giving 5.
  EXPECT_EQ(publishes([&] { cubit.toggleMapTab(*a, "tree/a"); }), 1);
  EXPECT_EQ(cubit.collectOpenPanelIds(), QStringList{"b"});
  EXPECT_FALSE(cubit.state().registry->has("a"));
  auto rest = asContainer(layout().root);  // the other half takes the split's place
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->panelIds, QStringList{"b"});
  EXPECT_EQ(cubit.state().revision, 5);

  // A panel only in an auto-hidden strip is not open: toggling docks it at the centre.
  layout().autoHide("b");
  // Panels held only in an auto-hide strip are not counted as open.
  EXPECT_TRUE(cubit.collectOpenPanelIds().isEmpty());
  cubit.toggleMapTab(*b, "tree/b");
  EXPECT_EQ(cubit.collectOpenPanelIds(), QStringList{"b"});
  EXPECT_FALSE(layout().isAutoHidden("b"));
}

TEST_F(MapTuningCubitTest, RemovingAPanelFixesActiveIndexesAndStrips) {
  // ensurePanelRegistered only adds registry entries, so the panels are placed in the layout by
  // hand.
  cubit.ensurePanelRegistered(*a, "g");
  cubit.ensurePanelRegistered(*b, "g");
  layout().addPanel("a", DockSide::center);
  layout().addPanel("b", DockSide::center);
  auto holder = asContainer(layout().root);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->panelIds, (QStringList{"a", "b"}));
  holder->activeIndex = 1;
  layout().autoHidden[AutoSide::left] = QStringList{"b", "x"};
  layout().setAutoHideExtent("b", 200);
  // Closing b, the active tab at index 1, moves activeIndex to 0. It also drops b from the left
  // strip, keeping "x", and forgets b's stored extent.
  cubit.toggleMapTab(*b, "g");
  holder = asContainer(layout().root);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->panelIds, QStringList{"a"});
  EXPECT_EQ(holder->activeIndex, 0);
  EXPECT_EQ(layout().autoHidden[AutoSide::left], QStringList{"x"});
  EXPECT_FALSE(layout().autoHideExtent.contains("b"));
}

TEST_F(MapTuningCubitTest, SyncKeepsMapsItFindsAndClosesTheRest) {
  cubit.toggleMapTab(*a, "ta");
  cubit.toggleMapTab(*b, "tb");
  cubit.openCustomScreen("DataLoggerScreen", [](QWidget*) -> QWidget* { return nullptr; });
  ASSERT_EQ(cubit.collectOpenPanelIds().size(), 3);
  auto newA = makeMap("a", "Map A reloaded");
  builders->made.clear();
  // Map a is found by id and rebuilt as a tuner page under its new name, with its group cleared.
  // Map b and the custom screen are not in the list, so they close, all in one publication.
  EXPECT_EQ(publishes([&] { cubit.syncOpenTabsWithLatestMaps({newA.get(), c.get()}, {}); }), 1);
  EXPECT_EQ(cubit.collectOpenPanelIds(), QStringList{"a"});
  EXPECT_EQ(builders->made, QStringList{"page:Map A reloaded"});
  const auto& entry = cubit.state().registry->getById("a");
  EXPECT_EQ(entry.title, "Map A reloaded");
  EXPECT_EQ(entry.groupId, std::nullopt);
  EXPECT_FALSE(cubit.state().registry->has("DataLoggerScreen"));

  EXPECT_EQ(publishes([&] { cubit.syncOpenTabsWithLatestMaps({}, {}); }), 1);
  EXPECT_TRUE(cubit.collectOpenPanelIds().isEmpty());
  // A sync publishes even when it changes nothing.
  EXPECT_EQ(publishes([&] { cubit.syncOpenTabsWithLatestMaps({}, {}); }), 1);  // also when nothing changes
}

TEST_F(MapTuningCubitTest, CustomScreensDockOnceUnderTheirTitles) {
  const auto none = [](QWidget*) -> QWidget* { return nullptr; };
  struct Case {
    QString className;
    QString title;
  };
  // As these cases show, a trailing "Screen" is dropped from the class name to make the title.
  for (const Case& c : {Case{"ControllerPage", "ControllerPage"}, Case{"IoSettingsScreen", "IoSettings"},
                        Case{"DataLoggerScreen", "DataLogger"}}) {
    EXPECT_EQ(publishes([&] { cubit.openCustomScreen(c.className, none); }), 1);
    EXPECT_EQ(cubit.state().registry->getById(c.className).title, c.title);
  }
  auto centre = asContainer(layout().root);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->panelIds, (QStringList{"ControllerPage", "IoSettingsScreen", "DataLoggerScreen"}));
  // Opening a docked screen again adds no tab and only activates it, at index 1.
  cubit.openCustomScreen("IoSettingsScreen", none);
  EXPECT_EQ(centre->panelIds.size(), 3);
  EXPECT_EQ(centre->activeIndex, 1);

  // Docked elsewhere by the user: activated there, not listed a second time.
  layout().removePanel("DataLoggerScreen");
  // After the user moves the screen to a left edge leaf, opening it activates it there instead of
  // adding it to the centre.
  layout().insertAsNewEdgeLeaf("DataLoggerScreen", 0.3, std::nullopt, DockSide::left);
  cubit.openCustomScreen("DataLoggerScreen", none);
  EXPECT_EQ(cubit.collectOpenPanelIds().count("DataLoggerScreen"), 1);

  // No centre container at all: the layout makes one.
  MapTuningCubit other;
  other.state().layout->root = ContainerNode::make({}, DockSide::left);
  other.openCustomScreen("DataLoggerScreen", none);
  auto made = other.state().layout->maybeGetSide(DockSide::center);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->panelIds, QStringList{"DataLoggerScreen"});
}

TEST_F(MapTuningCubitTest, FilterKeysFitAndResetPublishOnlyOnChange) {
  // Each setter publishes only when the value really changes; clearing an empty filter publishes
  // nothing.
  EXPECT_EQ(publishes([&] { cubit.setFilterText("gear"); }), 1);
  EXPECT_EQ(publishes([&] { cubit.setFilterText("gear"); }), 0);
  EXPECT_EQ(publishes([&] { cubit.clearFilter(); }), 1);
  EXPECT_EQ(publishes([&] { cubit.clearFilter(); }), 0);
  EXPECT_EQ(publishes([&] { cubit.toggleExpanded("k"); }), 1);
  EXPECT_EQ(cubit.state().expandedKeys, QStringList{"k"});
  cubit.toggleExpanded("k");
  EXPECT_TRUE(cubit.state().expandedKeys.isEmpty());
  // The fit flag starts true, so setting it to true is not a change.
  EXPECT_EQ(publishes([&] { cubit.setFitHeatmapToTab(true); }), 0);
  EXPECT_EQ(publishes([&] { cubit.setFitHeatmapToTab(false); }), 1);

  cubit.toggleMapTab(*a, "ta");
  cubit.markLastStateRestored();
  const auto oldRegistry = cubit.state().registry;
  // Reset publishes one state with revision 0, a new empty registry and the fit flag back on; the
  // restored mark survives.
  EXPECT_EQ(publishes([&] { cubit.resetLayout(); }), 1);
  EXPECT_EQ(cubit.state().revision, 0);
  EXPECT_NE(cubit.state().registry, oldRegistry);
  EXPECT_EQ(cubit.state().registry->size(), 0u);
  EXPECT_TRUE(cubit.collectOpenPanelIds().isEmpty());
  EXPECT_TRUE(cubit.state().fitHeatmapToTab);
  EXPECT_TRUE(cubit.lastStateRestored());
}

TEST_F(MapTuningCubitTest, LastStateIsCompactInItsKeyOrderAndReadsBack) {
  // The keys always come in this order, with no spaces, and the layout is embedded as its own
  // perspective JSON.
  EXPECT_EQ(cubit.exportLastState(),
            "{\"version\":1,\"layout\":" + layout().exportPerspectiveJson() +
                ",\"filterText\":\"\",\"expandedKeys\":[],\"fitHeatmapToTab\":true}");
  cubit.toggleMapTab(*a, "ta");
  cubit.toggleMapTab(*b, "tb");
  // Quotes in the filter must survive export and import.
  cubit.setFilterText("Gear \"1\"");
  cubit.toggleExpanded("z");
  cubit.toggleExpanded("y");
  cubit.setFitHeatmapToTab(false);
  const QString saved = cubit.exportLastState();
  const QString layoutText = layout().exportPerspectiveJson();

  MapTuningCubit fresh{builders};
  fresh.importLastState(saved, maps(), {});
  EXPECT_EQ(fresh.state().filterText, "Gear \"1\"");
  // Expanded keys keep the order they were added in, not a sorted order.
  EXPECT_EQ(fresh.state().expandedKeys, (QStringList{"z", "y"}));
  EXPECT_FALSE(fresh.state().fitHeatmapToTab);
  // The same arrangement (the layout reader keeps no container groups), and a stable text.
  EXPECT_EQ(fresh.collectOpenPanelIds(), (QStringList{"a", "b"}));
  EXPECT_NE(asSplit(fresh.state().layout->root), nullptr);
  // Removing the groupId fields from the earlier text must leave the reloaded layout text
  // unchanged.
  EXPECT_EQ(QString(layoutText).remove(QRegularExpression(",\\\"groupId\\\":\\\"t[ab]\\\"")),
            fresh.state().layout->exportPerspectiveJson());
  MapTuningCubit again{builders};
  again.importLastState(fresh.exportLastState(), maps(), {});
  // Export, import and export again give the same text.
  EXPECT_EQ(again.exportLastState().toStdString(), fresh.exportLastState().toStdString());
  EXPECT_EQ(fresh.state().registry->getById("a").title, "Map A");
  // The whole import raises the revision by one.
  EXPECT_EQ(fresh.state().revision, 1);
}

TEST_F(MapTuningCubitTest, ImportIsTolerantOfMissingOrOddFields) {
  cubit.setFilterText("keep");
  cubit.toggleExpanded("keep");
  cubit.setFitHeatmapToTab(false);
  const std::string layoutJson = layout().exportPerspectiveJson().toStdString();
  struct Case {
    std::string text;
    QString filter;
    QStringList keys;
    bool fit;
  };
  // The cases run in order on the same cubit, so each one starts from the state the last one left.
  // A missing field, or a null, object or number where a text, list or bool belongs, keeps the
  // current value. A number filter becomes its text, numbers in the key list become texts, and
  // duplicates are dropped. A null layout next to a top-level root, or a bare layout text, is read
  // as the layout itself.
  const std::vector<Case> cases{
      {"{\"layout\":" + layoutJson + "}", "keep", {"keep"}, false},
      {"{\"layout\":" + layoutJson + ",\"filterText\":null,\"expandedKeys\":{},\"fitHeatmapToTab\":1}", "keep",
       {"keep"}, false},
      {"{\"layout\":" + layoutJson + ",\"filterText\":12.5,\"expandedKeys\":[7,\"Gear\",7],\"fitHeatmapToTab\":true}",
       "12.5", {"7", "Gear"}, true},
      {"{\"layout\":null,\"root\":{\"kind\":\"container\",\"panelIds\":[],\"side\":\"center\"},\"filterText\":\"bare\"}",
       "bare", {"7", "Gear"}, true},
      {layoutJson, "bare", {"7", "Gear"}, true},  // a bare layout, no other field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const qint64 revision = cubit.state().revision;
    // An exception becomes a test failure, so the remaining cases still run.
    try {
      cubit.importLastState(QString::fromStdString(c.text), maps(), {});
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(cubit.state().revision, revision + 1);
    EXPECT_EQ(cubit.state().filterText, c.filter);
    EXPECT_EQ(cubit.state().expandedKeys, c.keys);
    EXPECT_EQ(cubit.state().fitHeatmapToTab, c.fit);
  }
}

TEST_F(MapTuningCubitTest, BadTextsFailClearlyAndChangeNothing) {
  cubit.toggleMapTab(*a, "ta");
  const auto layoutBefore = cubit.state().layout;
  const qint64 revision = cubit.state().revision;
  // Empty text, non-JSON text, an array, a missing layout, an unknown node kind, a text layout or
  // a number root must each throw. Each must leave both the revision and the layout object as they
  // were.
  for (const char* text : {"", "not json", "[1,2]", "{\"version\":1}", "{\"layout\":{\"root\":{\"kind\":\"star\"}}}",
                           "{\"layout\":\"text\"}", "{\"layout\":{\"root\":5}}"}) {
    SCOPED_TRACE(text);
    EXPECT_ANY_THROW(cubit.importLastState(QString::fromUtf8(text), maps(), {}));
    EXPECT_EQ(cubit.state().revision, revision);
    EXPECT_EQ(cubit.state().layout, layoutBefore);
  }
  try {
    cubit.importLastState("{\"layout\":{\"root\":{\"kind\":\"star\"}}}", maps(), {});
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unknown node kind: star");
  }
}

TEST_F(MapTuningCubitTest, StoredPanelsResolveToMapsOrPlaceholders) {
  // A split of two centre containers: one holds "a", the other holds an unknown id "gone" and "c".
  const QString perspective =
      R"({"root":{"kind":"split","axis":"horizontal","ratio":0.5,)"
      R"("a":{"kind":"container","panelIds":["a"],"side":"center"},)"
      R"("b":{"kind":"container","panelIds":["gone","c"],"side":"center"}}})";
  // Because c is registered with this group before the import, it keeps the group afterwards.
  cubit.ensurePanelRegistered(*c, "custom-group");  // known ids keep their entry
  const qint64 revision = cubit.state().revision;
  cubit.setFilterText("f");
  cubit.importPerspective(perspective, maps(), {});
  // Two revisions, one from setFilterText and one from the import. A perspective carries no
  // filter, so the filter text is kept.
  EXPECT_EQ(cubit.state().revision, revision + 2);
  EXPECT_EQ(cubit.state().filterText, "f");
  EXPECT_EQ(cubit.collectOpenPanelIds(), (QStringList{"a", "gone", "c"}));
  const auto& registry = *cubit.state().registry;
  EXPECT_EQ(registry.getById("a").title, "Map A");
  EXPECT_EQ(registry.getById("a").groupId, std::nullopt);
  // An id that matches no map gets a placeholder entry, while "a" gets a fresh entry with no
  // group.
  EXPECT_TRUE(registry.getById("gone").isPlaceholder());
  EXPECT_EQ(registry.getById("c").groupId, std::optional<QString>("custom-group"));
}
