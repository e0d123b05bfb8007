// The tuner page against a simulated unit on a pseudo-terminal: typed cells reach the unit in
// its raw integers, clamped; the live lookup moves the marker; a refused write warns once; axis
// and size edits stay in memory, mark the map pending and stop cell writes until the save.

#include <algorithm>
#include "features/map_tuning/presentation/tuner_page.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "components/controls/info_bar.h"
#include "config.pb.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "features/map_tuning/presentation/live_value_log_panel.h"
#include "features/map_tuning/presentation/map_surface_3d_view.h"
#include "model/controllers/map_data_table_model.h"
#include "shell/domain/service_registration.h"
#include "support/app_test_support.h"
#include "support/heatmap_input.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::typeIntoCell;
using test::waitUntil;

// The unit holds map 11: x 0, 100, 200 and y 10, 20 with raw cells 1..6 (scaling 10).
QByteArray configWithMap() {
  config::ConfigData data;
  config::Map3D cells;
  for (int v : {0, 100, 200}) cells.add_x(v);
  for (int v : {10, 20}) cells.add_y(v);
  for (int v : {1, 2, 3, 4, 5, 6}) cells.add_values(v);
  auto* map = data.add_maps();
  map->set_id(11);
  map->set_maptunerid(11);
  map->set_config(cells.SerializeAsString());
  return SimulatedUnit::segmentImage(QByteArray::fromStdString(data.SerializeAsString()));
}

class TunerPageOnUnit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    locator().reset();
    unit.setSegment(0, configWithMap());
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId, "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    test::runTask(configureSerialPort(port));

    MapMetaData meta;
    meta.name = "Shift pressure";
    meta.mapId = "shift_pressure";
    meta.xLabel = "Engine speed";
    meta.yLabel = "Load";
    meta.scaling = 10;
    meta.decimals = 1;
    meta.zMin = 0;
    meta.zMax = 50;
    meta.heatmap = true;
    meta.adjustableSize = true;
    meta.maxRows = 3;
    meta.maxColumns = 5;
    meta.xMax = 1000;
    meta.xValues = {0, 100, 200};
    meta.yValues = {10, 20};
    MapData data;
    data.xValues = meta.xValues;
    data.yValues = meta.yValues;
    data.rows = {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}};
    model.setMapData(meta, data);
    model.setMapId(11);
  }
  void TearDown() override {
    page.reset();
    test::runTask(configureSerialPort(nullptr));
    locator().reset();
  }
  void show() {
    TunerPageContext context;
    context.connected = [this] { return connected; };
    context.pending = &pending;
    context.fitToTab = false;
    page = std::make_unique<TunerPage>(&model, context);
    page->resize(560, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  std::vector<std::int32_t> unitCells() const { return unit.tunerMaps().at(11).values; }

  timing::ScaleGuard fast{0.5};
  SimulatedUnit unit;
  MapDataTableModel model;
  MapTuningPendingChangesController pending;
  bool connected = true;
  std::unique_ptr<TunerPage> page;
};

TEST_F(TunerPageOnUnit, TypedCellsReachTheUnitRawAndClampedAndTheLiveLookupMovesTheMarker) {
  show();
  QSignalSpy writes(page.get(), &TunerPage::cellWriteFinished);
  typeIntoCell(page->table(), 0, 1, "12.34");
  ASSERT_TRUE(writes.wait(3000));
  EXPECT_TRUE(writes[0][0].toBool());
  EXPECT_EQ(unitCells(), (std::vector<std::int32_t>{1, 123, 3, 4, 5, 6})) << "12.34 x 10, truncated";
  typeIntoCell(page->table(), 1, 2, "99");
  ASSERT_TRUE(writes.wait(3000));
  EXPECT_EQ(model.data().rows[1][2], 50) << "held at zMax";
  EXPECT_EQ(unitCells()[5], 500);

  // The unit's last lookup: x 150, y 20 gives the cell at (1, 1); the marker sits between columns.
  unit.setLastLookup(11, 150, 20);
  ASSERT_TRUE(waitUntil([&] { return page->lastLiveValue().has_value() && page->lastLiveValue()->x == 150; }, 3000));
  ASSERT_TRUE(waitUntil([&] { return page->table()->params().liveZ == 5.0; }, 3000));
  EXPECT_EQ(page->table()->params().liveX, 150);
  EXPECT_EQ(page->table()->liveText(), "[X=150 Y=20 Z=5]");
  // A poll before the lookup may have logged the unit's empty answer; the lookup itself is logged once.
  const auto lookupEntries = [&] {
    return std::count_if(page->liveLog().entries().begin(), page->liveLog().entries().end(),
                         [](const auto& e) { return e.x == 150; });
  };
  const std::size_t logged = page->liveLog().entries().size();
  EXPECT_EQ(lookupEntries(), 1) << "the same lookup again adds nothing";
  test::saveScreenshot(page.get(), "tuner_page_live");

  // A refused write keeps the value and warns once for the burst.
  unit.refuseMapSets(3);
  writes.clear();
  QTest::mousePress(page->table()->canvas(), Qt::LeftButton, {}, page->table()->cellRect(0, 0).center());
  QTest::mouseMove(page->table()->canvas(), page->table()->cellRect(0, 2).center());
  QTest::mouseRelease(page->table()->canvas(), Qt::LeftButton, {}, page->table()->cellRect(0, 2).center());
  QTest::keyClicks(page->table()->canvas(), "7");
  QTest::keyClick(page->table()->canvas(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return writes.size() == 3; }, 3000));
  EXPECT_EQ(model.data().rows[0], (QList<double>{7, 7, 7}));
  EXPECT_EQ(unitCells()[0], 1);
  int warnings = 0;
  for (auto* bar : InfoBar::shownOn(page.get())) warnings += bar->severity() == InfoBarSeverity::warning;
  EXPECT_EQ(warnings, 1);

  // Disconnected: polling stops and the live value goes; the log stays.
  connected = false;
  page->setConnected(false);
  EXPECT_FALSE(page->polling());
  EXPECT_FALSE(page->table()->liveText());
  EXPECT_EQ(page->liveLog().entries().size(), logged);
  EXPECT_EQ(lookupEntries(), 1);
}

TEST_F(TunerPageOnUnit, SizeEditsStayInMemoryMarkThePendingMapAndHoldCellWrites) {
  show();
  const auto before = unitCells();
  page->insertColumn(3);
  EXPECT_EQ(model.data().xValues, (QList<double>{0, 100, 200, 300}));
  EXPECT_EQ(model.meta().xValues, model.data().xValues);
  EXPECT_DOUBLE_EQ(model.data().rows[0][3], 0.4);
  EXPECT_TRUE(pending.containsMap("shift_pressure"));
  const auto notices = InfoBar::shownOn(page.get());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0]->message(), "Pending changes: Axis and map size changes are kept locally until you click Save pending changes.");
  page->insertColumn(0);
  EXPECT_EQ(InfoBar::shownOn(page.get()).size(), 1u) << "the notice comes once per map";
  EXPECT_EQ(pending.pendingChanges()[0].snapshot.xValues, (QList<double>{0, 100, 200})) << "the first snapshot stays";

  // While pending, a typed cell stays in memory: its index names another cell on the unit.
  QSignalSpy writes(page.get(), &TunerPage::cellWriteFinished);
  typeIntoCell(page->table(), 0, 0, "3");
  ASSERT_TRUE(waitUntil([&] { return writes.size() == 1; }, 3000));
  EXPECT_FALSE(writes[0][0].toBool());
  EXPECT_EQ(model.data().rows[0][0], 3);
  EXPECT_EQ(unitCells(), before);

  // Rows: up to maxRows, then the limit warning.
  page->insertRow(2);
  EXPECT_EQ(model.data().yValues, (QList<double>{10, 20, 30}));
  page->insertRow(0);
  EXPECT_EQ(model.data().yValues.size(), 3);
  bool limit = false;
  for (auto* bar : InfoBar::shownOn(page.get())) limit = limit || bar->message() == "Limit reached: Maximum rows limit is 3.";
  EXPECT_TRUE(limit);
  page->deleteRow(2);
  page->setXLabel(1, "not a number");
  EXPECT_EQ(model.data().xValues[1], 0);
  page->setXLabel(1, "50");
  EXPECT_EQ(model.data().xValues[1], 50);
  EXPECT_EQ(page->table()->displayXLabel(1), "50");
  test::saveScreenshot(page.get(), "tuner_page_pending");
}

TEST_F(TunerPageOnUnit, AMapTheUnitDidNotNumberIsNeitherPolledNorWritten) {
  model.setLocalMapId(11);  // numbered here: on the unit 11 may be another map
  show();
  EXPECT_FALSE(page->polling());
  QSignalSpy writes(page.get(), &TunerPage::cellWriteFinished);
  typeIntoCell(page->table(), 0, 0, "4");
  ASSERT_TRUE(waitUntil([&] { return writes.size() == 1; }, 3000));
  EXPECT_FALSE(writes[0][0].toBool());
  EXPECT_EQ(model.data().rows[0][0], 4);
  EXPECT_EQ(unitCells()[0], 1);
  EXPECT_EQ(unit.mapTunerRequests(), 0);
}

TEST_F(TunerPageOnUnit, LogStripFollowsTheLookupsAndTheSurfaceStepsThePickedCell) {
  show();
  LiveValueLogPanel* strip = page->logPanel();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->height(), LiveValueLogPanel::kClosedHeight);

  // The unit's lookup x 150, y 20 lands on the raw cell 5: the header shows it as received.
  unit.setLastLookup(11, 150, 20);
  ASSERT_TRUE(waitUntil([&] { return strip->headerText().endsWith("X 150   Y 20   Z 5"); }, 3000)) << strip->headerText().toStdString();
  EXPECT_TRUE(strip->headerText().startsWith("Live "));
  ASSERT_TRUE(strip->logSwitch()->isVisible());
  ASSERT_TRUE(strip->surfaceSwitch()->isVisible()) << "a 3 x 2 map can be shown in 3D";

  // "Log" opens the list over 160 ms; clearing it waits for the next sample, even an equal one.
  QTest::mouseClick(strip->logSwitch(), Qt::LeftButton);
  EXPECT_TRUE(page->logExpanded());
  ASSERT_TRUE(waitUntil([&] { return strip->height() == LiveValueLogPanel::kOpenHeight; }, 3000));
  EXPECT_TRUE(strip->clearButton()->isVisible());
  test::saveScreenshot(page.get(), "tuner_page_log_open");
  connected = false;
  page->setConnected(false);
  QTest::mouseClick(strip->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(page->liveLog().empty());
  EXPECT_EQ(strip->emptyListText(), "No live samples yet.");
  EXPECT_FALSE(strip->clearButton()->isEnabled()) << "nothing left to clear";
  connected = true;
  page->setConnected(true);
  ASSERT_TRUE(waitUntil([&] { return !page->liveLog().empty(); }, 3000)) << "the same lookup is recorded again";
  EXPECT_EQ(page->liveLog().entries().front().x, 150);

  // "3D" shows the surface in place of the table; the table stays alive.
  QTest::mouseClick(strip->surfaceSwitch(), Qt::LeftButton);
  ASSERT_TRUE(page->show3D());
  MapSurface3DView* surface = page->surface();
  ASSERT_TRUE(surface);
  ASSERT_TRUE(waitUntil([&] { return surface->isVisible() && !surface->quads().empty(); }, 3000));
  EXPECT_FALSE(page->table()->isVisible());
  EXPECT_EQ(surface->quads().size(), 2u);
  test::saveScreenshot(page.get(), "tuner_page_surface");

  // A click picks the quad's cell; "=" adds stepSmall / scaling, Shift and "=" stepBig / scaling.
  const auto quadOf = [&](int row, int column) {
    for (const auto& q : surface->quads())
      if (q.row == row && q.column == column) return (q.p0 + q.p2) / 2;
    return QPointF();
  };
  QTest::mouseClick(surface, Qt::LeftButton, {}, quadOf(0, 1).toPoint());
  ASSERT_EQ(page->selectedSurfaceCell(), (heatmap::CellIndex{0, 1}));
  QSignalSpy writes(page.get(), &TunerPage::cellWriteFinished);
  QTest::keyClick(surface, Qt::Key_Equal);
  ASSERT_TRUE(writes.wait(3000));
  EXPECT_DOUBLE_EQ(model.data().rows[0][1], 0.3);
  EXPECT_EQ(unitCells()[1], 3);
  QTest::keyClick(surface, Qt::Key_Plus, Qt::ShiftModifier);
  ASSERT_TRUE(writes.wait(3000));
  EXPECT_DOUBLE_EQ(model.data().rows[0][1], 10.3);
  EXPECT_EQ(unitCells()[1], 103);
  QTest::keyClick(surface, Qt::Key_Underscore, Qt::ShiftModifier);
  ASSERT_TRUE(writes.wait(3000));
  EXPECT_EQ(unitCells()[1], 3);
  // At zMin a step down changes nothing and sends nothing.
  QTest::mouseClick(surface, Qt::LeftButton, {}, quadOf(0, 0).toPoint());
  model.data().rows[0][0] = 0;
  writes.clear();
  QTest::keyClick(surface, Qt::Key_Minus);
  QTest::qWait(100);
  EXPECT_EQ(writes.size(), 0);

  // A map narrowed to one column has no surface: the page falls back to the table.
  page->applyXAxisValues({0});
  EXPECT_FALSE(page->show3D());
  EXPECT_FALSE(strip->surfaceSwitch()->isVisible());
  EXPECT_TRUE(page->table()->isVisible());
}

}  // namespace
}  // namespace oskro
