// The map tuning workspace end to end: the real window, a simulated unit connected through
// discovery and a configuration with the first controller's maps (from the shipped descriptions)
// loaded as read from that unit; maps opened from the tree flyout, pending edits, the command
// bar, "Add Screen" and the last state.

#include "features/map_tuning/presentation/map_tuning_screen.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QListWidget>
#include <QToolButton>

#include "core/storage/perspective_store.h"
#include "docking/view/dock_host_view.h"
#include "features/expert_mode/presentation/expert_support.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "components/controls/overflow_command_bar.h"
#include "features/map_tuning/domain/map_tree.h"
#include "features/map_tuning/domain/tuner_page_math.h"
#include "features/map_tuning/presentation/live_value_log_panel.h"
#include "features/map_tuning/presentation/map_surface_3d_view.h"
#include "features/map_tuning/presentation/map_tree_flyout.h"
#include "features/map_tuning/presentation/map_tuner_live_panel.h"
#include "features/map_tuning/presentation/tuner_page.h"

namespace oskro {
namespace {

using test::waitUntil;

// Drives the map tuning screen in the running application window, once per theme look. Each test
// first connects the simulated unit with the controller configuration loaded and then opens the
// screen's route; openScreen can run a hook between those two steps. The helpers open the tree
// flyout, which is its own top-level window, and expand its groups. Checks compare what the
// widgets show with the state held by the map tuning cubit. The screen rebuilds its docking area
// from each published state, so the tests poll with waitUntil and look child widgets up again
// instead of keeping pointers.
class MapTuningWindow : public test::ExpertWindow {
 protected:
  MapTuningScreen* openScreen(const std::function<void()>& beforeOpening = {}) {
    connectWithLoaded(controllerBlob());
    // A fatal failure while connecting returns null, so the caller's ASSERT_TRUE(screen) ends the
    // test before anything is opened.
    if (HasFatalFailure()) return nullptr;
    // The hook runs once the unit is connected but before the screen exists, so state it stores is
    // there when the screen first reads it.
    if (beforeOpening) beforeOpening();
    auto* screen = open<MapTuningScreen>(routes::mapTuning);
    EXPECT_TRUE(screen);
    return screen;
  }
  template <class W>
  W* child(QWidget* in, const QString& name) { return in->findChild<W*>(name); }
  MapTreeFlyout* openTree(MapTuningScreen* screen) {
    QTest::mouseClick(child<QToolButton>(screen, "mapTreeButton"), Qt::LeftButton);
    MapTreeFlyout* flyout = nullptr;
    // The flyout is not a child of the screen, so each poll scans every top-level widget; if the
    // wait times out the result stays null.
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<MapTreeFlyout*>(w); f && f->isVisible()) flyout = f;
      return flyout != nullptr;
    });
    return flyout;
  }
  // Expands groups from the top until a map row shows; that row.
  MapTreeLeafRow* firstLeaf(MapTreeFlyout* flyout) {
    // Each pass returns the first leaf in row order if there is one; otherwise it clicks the first
    // collapsed group and scans the rows again. The guard stops after 20 expansions, and null
    // comes back when no collapsed group is left.
    for (int guard = 0; guard < 20; ++guard) {
      for (MapTreeRowWidget* row : flyout->rows())
        if (auto* leaf = qobject_cast<MapTreeLeafRow*>(row)) return leaf;
      MapTreeGroupRow* closed = nullptr;
      for (MapTreeRowWidget* row : flyout->rows())
        if (auto* group = qobject_cast<MapTreeGroupRow*>(row); group && !group->expanded() && !closed) closed = group;
      if (!closed) return nullptr;
      QTest::mouseClick(closed, Qt::LeftButton);
    }
    return nullptr;
  }
  static int mapCount(const std::vector<MapTreeNode>& nodes) {
    int n = 0;
    // A node that holds a map counts as one and is not descended into; any other node adds the
    // maps under it. A group holding two maps plus a subgroup with one map gives 3.
    for (const auto& node : nodes) n += node.map ? 1 : mapCount(node.children);
    return n;
  }
  MapTuningCubit& cubit() { return app->holders->mapTuningCubit(); }
};

TEST_P(MapTuningWindow, OpensMapsFromTheTreeMarksEditsPendingAndDiscardsThem) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  // The docking host is created after the screen opens, so it is waited for.
  ASSERT_TRUE(waitUntil([&] { return screen->dockHost() != nullptr; }));
  ASSERT_FALSE(screen->loadedMaps().empty()) << "the shipped controller has maps";
  EXPECT_TRUE(child<QToolButton>(screen, "perspectiveButton"));
  // With nothing pending the save command is missing altogether, not just disabled.
  EXPECT_FALSE(child<QToolButton>(screen, "savePending")) << "nothing pending yet";
  shot(app->window.get(), "map_tuning_empty");

  // The tree shows the first controller's map items as groups; expanding them shows the maps.
  MapTreeFlyout* flyout = openTree(screen);
  ASSERT_TRUE(flyout);
  // The tree is rebuilt here from the same inputs the flyout uses, so its size can be compared
  // with the flyout's rows.
  const auto tree = buildRecursiveTree(screen->loadedMaps(), mapTreeTopItems(*loaded()));
  EXPECT_EQ(mapCount(tree), int(screen->loadedMaps().size())) << "every map has its item";
  EXPECT_EQ(flyout->rows().size(), tree.size()) << "collapsed: the top items";
  EXPECT_GE(flyout->width(), 260);
  EXPECT_LE(flyout->width(), 360);
  // The height is 83% of the window height, truncated: an 800 px window gives 664.
  EXPECT_EQ(flyout->height(), int(app->window->height() * 0.83));
  EXPECT_EQ(flyout->filterBox()->placeholderText(), "Filter maps…");
  shot(flyout, "map_tuning_tree");
  MapTreeLeafRow* leaf = firstLeaf(flyout);
  ASSERT_TRUE(leaf);
  // Expanding groups in the flyout writes their keys into the cubit's state.
  EXPECT_FALSE(cubit().state().expandedKeys.isEmpty()) << "the expanded groups are the workspace's";
  EXPECT_FALSE(leaf->isOpen());
  const QString leafLabel = leaf->label();
  QTest::mouseClick(leaf, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !cubit().collectOpenPanelIds().isEmpty(); }));
  // The only panel open so far is the map that was just clicked.
  const QString firstId = cubit().collectOpenPanelIds().front();
  ASSERT_TRUE(flyout->isVisible()) << "the tree stays open while maps are opened";
  // The row is found again by its label, so the check reads the row the flyout shows after the
  // open.
  leaf = qobject_cast<MapTreeLeafRow*>(flyout->row(leafLabel));
  ASSERT_TRUE(leaf);
  EXPECT_TRUE(leaf->isOpen()) << "its row shows it open at once";
  // containsOpen is checked only when the leaf is nested and the top row is a group, which is the
  // group firstLeaf expanded first.
  if (auto* group = qobject_cast<MapTreeGroupRow*>(flyout->rows().front()); group && leaf->property("depth").toInt() > 0) {
    EXPECT_TRUE(group->containsOpen());
  }
  // The pointer rests over the open row so the screenshot shows its hover state.
  QTest::mouseMove(leaf, leaf->rect().center());
  shot(flyout, "map_tuning_tree_open");
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  EXPECT_EQ(page->model()->meta().mapId, firstId);
  // The page's object name starts with "map-", then the map id, then another "-".
  EXPECT_TRUE(page->objectName().startsWith("map-" + firstId + "-")) << "keyed by the map object";
  EXPECT_TRUE(page->polling()) << "the page follows the connected unit";

  // The filter typed in the tree narrows it and reaches the holder.
  QTest::keyClicks(flyout->filterBox(), "zzz-no-such-map");
  EXPECT_TRUE(flyout->rows().empty());
  EXPECT_EQ(cubit().state().filterText, "zzz-no-such-map");
  EXPECT_EQ(screen->filterBox()->text(), "zzz-no-such-map");
  shot(flyout, "map_tuning_tree_filtered");
  flyout->filterBox()->clear();
  EXPECT_EQ(cubit().state().filterText, "");
  // The label is typed in upper case with a trailing space and must still match.
  QTest::keyClicks(flyout->filterBox(), leafLabel.toUpper() + " ");
  EXPECT_TRUE(flyout->row(leafLabel)) << "matched in any case, trimmed";
  flyout->close();
  // The filter is cleared through the cubit, not the box, to show the screen's box following the
  // state.
  cubit().clearFilter();
  EXPECT_EQ(screen->filterBox()->text(), "") << "the box follows the holder";
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  shot(app->window.get(), "map_tuning_open_map");

  // An axis edit marks the map pending: badge, "Save Pending" and "Discard Pending".
  // Every published state builds the docking area anew, its pages too.
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr; }));
  // The first x breakpoint is kept so the discard can be checked against it; the edit adds 1 to
  // it.
  const double before = page->model()->data().xValues.value(0);
  page->setXLabel(0, QString::number(before + 1));
  ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel*>("pendingBadge") != nullptr; }));
  // The badge text is the number of pending maps.
  EXPECT_EQ(screen->findChild<QLabel*>("pendingBadge")->text(), "1");
  ASSERT_TRUE(child<QToolButton>(screen, "savePending"));
  EXPECT_TRUE(child<QToolButton>(screen, "savePending")->isEnabled());
  shot(app->window.get(), "map_tuning_pending");
  // The tree marks the pending map.
  flyout = openTree(screen);
  ASSERT_TRUE(flyout);
  // Found without expanding again because the expanded keys live in the cubit and survive the
  // flyout closing.
  auto* pendingRow = qobject_cast<MapTreeLeafRow*>(flyout->row(leafLabel));
  ASSERT_TRUE(pendingRow) << "its groups stay expanded";
  EXPECT_TRUE(pendingRow->isPending());
  shot(flyout, "map_tuning_tree_pending");
  flyout->close();
  QTest::mouseClick(child<QToolButton>(screen, "discardPending"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel*>("pendingBadge") == nullptr; }));
  EXPECT_FALSE(screen->pendingChanges()->hasPendingChanges());
  // The model of the map opened first is picked by its id; front() is the fallback.
  auto* map = screen->loadedMaps().front();
  for (auto* m : screen->loadedMaps())
    if (m->meta().mapId == firstId) map = m;
  EXPECT_EQ(map->data().xValues.value(0), before) << "the discard puts the axis back";

  // "Fit Table" flips the holder's switch.
  const bool fit = cubit().state().fitHeatmapToTab;
  QTest::mouseClick(child<QToolButton>(screen, "fitTableButton"), Qt::LeftButton);
  EXPECT_EQ(cubit().state().fitHeatmapToTab, !fit);
  // The button's fitOn property mirrors the cubit's switch.
  EXPECT_EQ(child<QToolButton>(screen, "fitTableButton")->property("fitOn").toBool(), !fit);
}

TEST_P(MapTuningWindow, SavePendingSendsTheMapThenWritesTheConfigurationAndResetsTheUnit) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  auto* map = screen->loadedMaps().front();
  // Opening the map through the cubit skips the tree flyout.
  cubit().openMapAsTab(*map, map->meta().mapId);
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  page->setXLabel(0, QString::number(map->data().xValues.value(0) + 1));
  ASSERT_TRUE(waitUntil([&] { return child<QToolButton>(screen, "savePending") != nullptr; }));
  // The count is taken before the click so only label commands sent by the save are compared.
  const int labelsBefore = commands(cmd::Command::kMapTunerSetMapLabel);
  QTest::mouseClick(child<QToolButton>(screen, "savePending"), Qt::LeftButton);
  // The reset comes last in the save, so waiting for it (up to 8 s) lets the earlier commands be
  // checked after it.
  ASSERT_TRUE(waitUntil([&] { return commands(cmd::Command::kReset) >= 1; }, 8000));
  EXPECT_GT(commands(cmd::Command::kMapTunerSetMapLabel), labelsBefore) << "the map's axis went to the unit";
  // The configuration is written exactly once.
  EXPECT_EQ(commands(cmd::Command::kWriteConfiguration), 1);
  ASSERT_TRUE(waitUntil([&] { return !screen->pendingChanges()->hasPendingChanges(); }));
  EXPECT_FALSE(screen->findChild<QLabel*>("pendingBadge"));
}

TEST_P(MapTuningWindow, LoadPerspectiveAppliesThePastedLayoutBehindTheLoadingOverlay) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  auto* map = screen->loadedMaps().front();
  cubit().openMapAsTab(*map, map->meta().mapId);
  // The layout is exported while the map is open; resetting the layout then closes it, so the
  // import has something to bring back.
  const QString layoutWithMap = cubit().state().layout->exportPerspectiveJson();
  cubit().resetLayout();
  ASSERT_FALSE(cubit().collectOpenPanelIds().contains(map->meta().mapId));

  ASSERT_TRUE(waitUntil([&] { return child<QToolButton>(screen, "perspectiveButton") != nullptr; }));
  QTest::mouseClick(child<QToolButton>(screen, "perspectiveButton"), Qt::LeftButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = screen->findChild<QMenu*>("perspectiveMenu")) != nullptr && menu->isVisible(); }));
  // The menu holds two entries: loading at index 0 and "Save Perspective" at index 1.
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Save Perspective");
  menu->actions()[0]->trigger();
  ContentDialog* dialog = test::waitForDialog("Load Perspective");
  ASSERT_TRUE(dialog);
  auto* paste = dialog->findChild<QPlainTextEdit*>("perspectiveImportEdit");
  ASSERT_TRUE(paste);
  paste->setPlainText(layoutWithMap);
  QTest::mouseClick(dialog->button("Import"), Qt::LeftButton);
  // The panels are already in the cubit while the overlay still shows.
  ASSERT_TRUE(waitUntil([&] { return screen->perspectiveLoading(); }));
  EXPECT_TRUE(cubit().collectOpenPanelIds().contains(map->meta().mapId));
  shot(app->window.get(), "map_tuning_loading_overlay");
  // The overlay clears on its own within 3 s.
  ASSERT_TRUE(waitUntil([&] { return !screen->perspectiveLoading(); }, 3000)) << "two frames, then 500 ms";
}

TEST_P(MapTuningWindow, AddScreenDocksTheDataLoggerAndTheNextSyncClosesIt) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return child<QToolButton>(screen, "addScreenButton") != nullptr; }));
  QTest::mouseClick(child<QToolButton>(screen, "addScreenButton"), Qt::LeftButton);
  ContentDialog* dialog = test::waitForDialog("Add Screen");
  ASSERT_TRUE(dialog);
  auto* entries = dialog->findChild<QListWidget*>("addScreenList");
  // The dialog offers exactly three screens, in this order.
  ASSERT_EQ(entries->count(), 3);
  EXPECT_EQ(entries->item(0)->text(), "Controller Screen");
  EXPECT_EQ(entries->item(1)->text(), "I/O Settings");
  EXPECT_EQ(entries->item(2)->text(), "Data Logger");
  shot(dialog, "map_tuning_add_screen");
  // The click goes to the list's viewport at the centre of the third item, "Data Logger".
  QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(2)).center());
  ASSERT_TRUE(waitUntil([&] { return cubit().collectOpenPanelIds().contains("DataLoggerScreen"); }));
  // Choosing an entry closes the dialog.
  EXPECT_FALSE(test::visibleDialog("Add Screen"));
  shot(app->window.get(), "map_tuning_custom_screen");
  // A pending change synchronises the panels with the configuration: the screen closes.
  auto* map = screen->loadedMaps().front();
  // The snapshot is the map's current axes. No wait is needed because the panels are synchronised
  // within this call.
  screen->pendingChanges()->markPending(*map, MapAxisSnapshot::capture(*map));
  EXPECT_FALSE(cubit().collectOpenPanelIds().contains("DataLoggerScreen"));
}

TEST_P(MapTuningWindow, RestoresTheStoredLastStateBehindTheOverlayThenStoresChanges) {
  // A stored workspace with the filter "boost" and the fit switch off.
  auto* screen = openScreen([&] {
    cubit().setFilterText("boost");
    cubit().setFitHeatmapToTab(false);
    const QString stored = cubit().exportLastState();
    cubit().setFilterText("");
    cubit().setFitHeatmapToTab(true);
    ASSERT_TRUE(test::runTask(PerspectiveStore::saveLastState("mapTune", stored)).ok());
  });
  ASSERT_TRUE(screen);
  // lastStateRestored turns true once the stored state has been applied.
  ASSERT_TRUE(waitUntil([&] { return cubit().lastStateRestored(); }));
  EXPECT_EQ(cubit().state().filterText, "boost");
  EXPECT_FALSE(cubit().state().fitHeatmapToTab);
  EXPECT_EQ(screen->filterBox()->text(), "boost");
  // The overlay may already be gone by now, so the screenshot is taken only while it shows.
  if (screen->perspectiveLoading()) shot(app->window.get(), "map_tuning_loading_overlay");
  ASSERT_TRUE(waitUntil([&] { return !screen->perspectiveLoading(); }, 5000)) << "the overlay clears";

  // The first check runs although the restore was decided before the screen showed: a change
  // the holder did not publish (the docking area edits the layout in place) is stored by it.
  auto* map = screen->loadedMaps().front();
  cubit().openMapAsTab(*map, map->meta().mapId);
  // Waiting longer than the 350 ms store delay means the published open is stored before the
  // layout is changed in place.
  QTest::qWait(600);
  const QString published = cubit().exportLastState();
  // addPanel changes the layout directly without publishing a state, so the exported text changes
  // while the cubit publishes nothing.
  cubit().state().layout->addPanel(map->meta().mapId, DockSide::left);
  const QString moved = cubit().exportLastState();
  ASSERT_NE(moved, published);
  // The store is read back until it holds exactly the in-place change.
  ASSERT_TRUE(waitUntil([&] {
    const auto text = test::runTask(PerspectiveStore::getLastStateJson("mapTune"));
    return text.ok() && text.value->has_value() && **text.value == moved;
  }, 3000));
  // A published change is stored 350 ms after it.
  cubit().setFilterText("shift");
  ASSERT_TRUE(waitUntil([&] {
    const auto text = test::runTask(PerspectiveStore::getLastStateJson("mapTune"));
    return text.ok() && text.value && text.value->has_value() && (*text.value)->contains("\"shift\"");
  }, 3000));
}

TEST_P(MapTuningWindow, LiveStripSurfaceTreeCloseAndOverflowMenu) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  // A map the unit numbered that can be shown in 3D.
  MapDataTableModel* map = nullptr;
  for (auto* m : screen->loadedMaps())
    if (!map && m->hasUnitMapId() && tuner_page::surfaceAvailable(m->data())) map = m;
  ASSERT_TRUE(map) << "the shipped controller has a 2D map";
  cubit().openMapAsTab(*map, map->meta().mapId);
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  // The page sits inside a live panel whose key is the page's object name.
  auto* panel = qobject_cast<MapTunerLivePanel*>(page->parentWidget());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->pageKey(), page->objectName());

  // The unit's last lookup reaches the strip and the table's crosshair.
  const MapMetaData meta = map->meta();  // the same in a configuration read again
  // Index 1 on both axes needs at least two breakpoints per axis.
  const double x = map->data().xValues[1], y = map->data().yValues[1];
  // The unit reports raw integers: the axis value times its scaling, truncated to 32 bits. For x =
  // 1000 and xScaling 10 the raw value is 10000.
  unit->setLastLookup(std::uint32_t(map->getMapId()), std::int32_t(x * meta.xScaling), std::int32_t(y * meta.yScaling));
  LiveValueLogPanel* strip = page->logPanel();
  // The page keeps the raw value it received, which is the same scaled integer.
  ASSERT_TRUE(waitUntil([&] { return page->lastLiveValue() && page->lastLiveValue()->x == std::int64_t(x * meta.xScaling); }, 5000));
  // The strip's header shows X formatted by logNumber, after three spaces.
  ASSERT_TRUE(waitUntil([&] { return strip->headerText().contains("   X " + tuner_page::logNumber(x)); }, 5000))
      << strip->headerText().toStdString();
  // The table's crosshair takes the unscaled axis value.
  EXPECT_EQ(page->table()->params().liveX, x);
  QTest::mouseClick(strip->logSwitch(), Qt::LeftButton);
  // Opening the log grows the strip to its fixed open height.
  ASSERT_TRUE(waitUntil([&] { return strip->height() == LiveValueLogPanel::kOpenHeight; }, 3000));
  shot(app->window.get(), "map_tuning_live_log");
  QTest::mouseClick(strip->surfaceSwitch(), Qt::LeftButton);
  // The 3D surface counts as ready once it is visible and holds quads.
  ASSERT_TRUE(waitUntil([&] { return page->surface() && page->surface()->isVisible() && !page->surface()->quads().empty(); }));
  shot(app->window.get(), "map_tuning_3d");

  // A configuration read again holds new map objects: the panel shows a fresh page for the map.
  QPointer<TunerPage> oldPage(page);
  // Parsing the blob again creates new map objects, so the page built on the old model is
  // replaced.
  test::awaitSync(configuration().parseConfig(controllerBlob(), test::kSerial, test::kName, true));
  ASSERT_TRUE(waitUntil([&] {
    page = screen->findChild<TunerPage*>();
    return !oldPage && page && page->isVisible();
  }, 5000));
  EXPECT_TRUE(page->objectName().startsWith("map-" + meta.mapId + "-"));
  // The new page starts with 3D off although the old page had it on.
  EXPECT_FALSE(page->show3D()) << "its state starts afresh";
  // From here on the test uses the new model.
  map = page->model();

  // A click on an open map in the tree closes its panel.
  MapTreeFlyout* flyout = openTree(screen);
  ASSERT_TRUE(flyout);
  QTest::keyClicks(flyout->filterBox(), meta.name);
  MapTreeLeafRow* leaf = firstLeaf(flyout);
  // The filter may match more than one map; the row whose label equals the name exactly is
  // preferred over the first leaf.
  for (MapTreeRowWidget* row : flyout->rows())
    if (auto* l = qobject_cast<MapTreeLeafRow*>(row); l && l->label() == meta.name) leaf = l;
  ASSERT_TRUE(leaf);
  EXPECT_TRUE(leaf->isOpen());
  // A click on a row already open closes the panel instead of opening it again.
  QTest::mouseClick(leaf, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !cubit().collectOpenPanelIds().contains(meta.mapId); }));
  leaf = qobject_cast<MapTreeLeafRow*>(flyout->row(meta.name));
  ASSERT_TRUE(leaf);
  EXPECT_FALSE(leaf->isOpen());
  flyout->close();
  cubit().clearFilter();

  // A narrow window moves the trailing commands into the overflow menu.
  const QSize size = app->window->size();
  // The window is narrowed to 420 px, or to its minimum width if that is larger.
  app->window->resize(std::max(app->window->minimumWidth(), 420), size.height());
  auto* bar = screen->findChild<OverflowCommandBar*>("mapTuningCommandBar");
  ASSERT_TRUE(bar);
  ASSERT_TRUE(waitUntil([&] { return bar->overflowButton()->isVisible(); }));
  EXPECT_TRUE(bar->overflowedTexts().contains("Add Screen")) << bar->overflowedTexts().join(",").toStdString();
  // Only trailing commands move into the menu; the tree button stays in the bar.
  EXPECT_TRUE(child<QToolButton>(screen, "mapTreeButton")->isVisible()) << "the tree button stays";
  QTest::mouseClick(bar->overflowButton(), Qt::LeftButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = bar->findChild<QMenu*>("commandBarOverflowMenu")) != nullptr && menu->isVisible(); }));
  shot(app->window.get(), "map_tuning_overflow");
  shot(menu, "map_tuning_overflow_menu");
  QAction* add = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == "Add Screen") add = a;
  ASSERT_TRUE(add);
  add->trigger();
  // Triggering the action does not close the menu, so it is closed here.
  menu->close();
  ContentDialog* dialog = test::waitForDialog("Add Screen");
  ASSERT_TRUE(dialog) << "the entry runs the command";
  dialog->close();
  app->window->resize(size);
  // Back at full width, every command fits and the overflow button hides.
  ASSERT_TRUE(waitUntil([&] { return !bar->overflowButton()->isVisible(); }));
}

// Every test in the suite runs once in the light look and once in the dark look.
INSTANTIATE_TEST_SUITE_P(Looks, MapTuningWindow, ::testing::Values(ThemeMode::light, ThemeMode::dark));

}  // namespace
}  // namespace oskro
