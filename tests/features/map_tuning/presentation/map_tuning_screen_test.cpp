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
#include "features/map_tuning/presentation/tuner_page.h"

namespace oskro {
namespace {

using test::waitUntil;

class MapTuningWindow : public test::ExpertWindow {
 protected:
  MapTuningScreen* openScreen(const std::function<void()>& beforeOpening = {}) {
    connectWithLoaded(controllerBlob());
    if (HasFatalFailure()) return nullptr;
    if (beforeOpening) beforeOpening();
    auto* screen = open<MapTuningScreen>(routes::mapTuning);
    EXPECT_TRUE(screen);
    return screen;
  }
  template <class W>
  W* child(QWidget* in, const QString& name) { return in->findChild<W*>(name); }
  QListWidget* openTree(MapTuningScreen* screen) {
    QTest::mouseClick(child<QToolButton>(screen, "mapTreeButton"), Qt::LeftButton);
    QListWidget* list = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "mapTreeFlyout" && w->isVisible()) list = w->findChild<QListWidget*>("mapTreeList");
      return list != nullptr;
    });
    return list;
  }
  MapTuningCubit& cubit() { return app->holders->mapTuningCubit(); }
};

TEST_P(MapTuningWindow, OpensMapsFromTheTreeMarksEditsPendingAndDiscardsThem) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(waitUntil([&] { return screen->dockHost() != nullptr; }));
  ASSERT_FALSE(screen->loadedMaps().empty()) << "the shipped controller has maps";
  EXPECT_TRUE(child<QToolButton>(screen, "perspectiveButton"));
  EXPECT_FALSE(child<QToolButton>(screen, "savePending")) << "nothing pending yet";
  shot(app->window.get(), "map_tuning_empty");

  // The tree lists every map; a click opens its tuner page in the docking area.
  QListWidget* list = openTree(screen);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), int(screen->loadedMaps().size()));
  shot(list->window(), "map_tuning_tree");
  const QString firstId = list->item(0)->data(Qt::UserRole).toString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  ASSERT_TRUE(waitUntil([&] { return cubit().collectOpenPanelIds().contains(firstId); }));
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  EXPECT_EQ(page->model()->meta().mapId, firstId);
  EXPECT_TRUE(page->polling()) << "the page follows the connected unit";
  shot(app->window.get(), "map_tuning_open_map");

  // The filter typed in the tree narrows it and reaches the holder.
  list = openTree(screen);
  auto* filter = list->window()->findChild<QLineEdit*>("mapTreeFilter");
  QTest::keyClicks(filter, "zzz-no-such-map");
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(cubit().state().filterText, "zzz-no-such-map");
  EXPECT_EQ(screen->filterBox()->text(), "zzz-no-such-map");
  list->window()->close();
  cubit().clearFilter();
  EXPECT_EQ(screen->filterBox()->text(), "") << "the box follows the holder";

  // An axis edit marks the map pending: badge, "Save Pending" and "Discard Pending".
  // Every published state builds the docking area anew, its pages too.
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr; }));
  const double before = page->model()->data().xValues.value(0);
  page->setXLabel(0, QString::number(before + 1));
  ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel*>("pendingBadge") != nullptr; }));
  EXPECT_EQ(screen->findChild<QLabel*>("pendingBadge")->text(), "1");
  ASSERT_TRUE(child<QToolButton>(screen, "savePending"));
  EXPECT_TRUE(child<QToolButton>(screen, "savePending")->isEnabled());
  shot(app->window.get(), "map_tuning_pending");
  QTest::mouseClick(child<QToolButton>(screen, "discardPending"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel*>("pendingBadge") == nullptr; }));
  EXPECT_FALSE(screen->pendingChanges()->hasPendingChanges());
  auto* map = screen->loadedMaps().front();
  for (auto* m : screen->loadedMaps())
    if (m->meta().mapId == firstId) map = m;
  EXPECT_EQ(map->data().xValues.value(0), before) << "the discard puts the axis back";

  // "Fit Table" flips the holder's switch.
  const bool fit = cubit().state().fitHeatmapToTab;
  QTest::mouseClick(child<QToolButton>(screen, "fitTableButton"), Qt::LeftButton);
  EXPECT_EQ(cubit().state().fitHeatmapToTab, !fit);
  EXPECT_EQ(child<QToolButton>(screen, "fitTableButton")->property("fitOn").toBool(), !fit);
}

TEST_P(MapTuningWindow, SavePendingSendsTheMapThenWritesTheConfigurationAndResetsTheUnit) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  auto* map = screen->loadedMaps().front();
  cubit().openMapAsTab(*map, map->meta().mapId);
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  page->setXLabel(0, QString::number(map->data().xValues.value(0) + 1));
  ASSERT_TRUE(waitUntil([&] { return child<QToolButton>(screen, "savePending") != nullptr; }));
  const int labelsBefore = commands(cmd::Command::kMapTunerSetMapLabel);
  QTest::mouseClick(child<QToolButton>(screen, "savePending"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return commands(cmd::Command::kReset) >= 1; }, 8000));
  EXPECT_GT(commands(cmd::Command::kMapTunerSetMapLabel), labelsBefore) << "the map's axis went to the unit";
  EXPECT_EQ(commands(cmd::Command::kWriteConfiguration), 1);
  ASSERT_TRUE(waitUntil([&] { return !screen->pendingChanges()->hasPendingChanges(); }));
  EXPECT_FALSE(screen->findChild<QLabel*>("pendingBadge"));
}

TEST_P(MapTuningWindow, LoadPerspectiveAppliesThePastedLayoutBehindTheLoadingOverlay) {
  auto* screen = openScreen();
  ASSERT_TRUE(screen);
  auto* map = screen->loadedMaps().front();
  cubit().openMapAsTab(*map, map->meta().mapId);
  const QString layoutWithMap = cubit().state().layout->exportPerspectiveJson();
  cubit().resetLayout();
  ASSERT_FALSE(cubit().collectOpenPanelIds().contains(map->meta().mapId));

  ASSERT_TRUE(waitUntil([&] { return child<QToolButton>(screen, "perspectiveButton") != nullptr; }));
  QTest::mouseClick(child<QToolButton>(screen, "perspectiveButton"), Qt::LeftButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = screen->findChild<QMenu*>("perspectiveMenu")) != nullptr && menu->isVisible(); }));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Save Perspective");
  menu->actions()[0]->trigger();
  ContentDialog* dialog = test::waitForDialog("Load Perspective");
  ASSERT_TRUE(dialog);
  auto* paste = dialog->findChild<QPlainTextEdit*>("perspectiveImportEdit");
  ASSERT_TRUE(paste);
  paste->setPlainText(layoutWithMap);
  QTest::mouseClick(dialog->button("Import"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->perspectiveLoading(); }));
  EXPECT_TRUE(cubit().collectOpenPanelIds().contains(map->meta().mapId));
  shot(app->window.get(), "map_tuning_loading_overlay");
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
  ASSERT_EQ(entries->count(), 3);
  EXPECT_EQ(entries->item(0)->text(), "Controller Screen");
  EXPECT_EQ(entries->item(1)->text(), "I/O Settings");
  EXPECT_EQ(entries->item(2)->text(), "Data Logger");
  shot(dialog, "map_tuning_add_screen");
  QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(2)).center());
  ASSERT_TRUE(waitUntil([&] { return cubit().collectOpenPanelIds().contains("DataLoggerScreen"); }));
  EXPECT_FALSE(test::visibleDialog("Add Screen"));
  shot(app->window.get(), "map_tuning_custom_screen");
  // A pending change synchronises the panels with the configuration: the screen closes.
  auto* map = screen->loadedMaps().front();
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
  ASSERT_TRUE(waitUntil([&] { return cubit().lastStateRestored(); }));
  EXPECT_EQ(cubit().state().filterText, "boost");
  EXPECT_FALSE(cubit().state().fitHeatmapToTab);
  EXPECT_EQ(screen->filterBox()->text(), "boost");
  if (screen->perspectiveLoading()) shot(app->window.get(), "map_tuning_loading_overlay");
  ASSERT_TRUE(waitUntil([&] { return !screen->perspectiveLoading(); }, 5000)) << "the overlay clears";

  // The first check runs although the restore was decided before the screen showed: a change
  // the holder did not publish (the docking area edits the layout in place) is stored by it.
  auto* map = screen->loadedMaps().front();
  cubit().openMapAsTab(*map, map->meta().mapId);
  QTest::qWait(600);
  const QString published = cubit().exportLastState();
  cubit().state().layout->addPanel(map->meta().mapId, DockSide::left);
  const QString moved = cubit().exportLastState();
  ASSERT_NE(moved, published);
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

INSTANTIATE_TEST_SUITE_P(Looks, MapTuningWindow, ::testing::Values(ThemeMode::light, ThemeMode::dark));

}  // namespace
}  // namespace oskro
