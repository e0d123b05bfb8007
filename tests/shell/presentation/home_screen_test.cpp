// The home page, the device-type picker and the window's file drop, end to end in the real
// window against a simulated unit, with the fixture reference database.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "components/controls/action_tile_button.h"
#include "components/controls/elided_label.h"
#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/window/app_window.h"
#include "core/base/pending_file_import.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "shell/presentation/device_picker_dialog.h"
#include "shell/presentation/docked_home_screen.h"
#include "core/storage/perspective_store.h"
#include "docking/view/dock_host_view.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/configuration/presentation/device_configuration_scope.h"
#include "shell/presentation/dropped_backup_restore.h"
#include "features/device_backup_restore/data/backup_file.h"
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"
#include "link/device_repository.h"
#include "shell/presentation/global_file_drop.h"
#include "shell/presentation/home_screen.h"
#include "shell/presentation/my_home_page.h"
#include "support/app_test_support.h"
#include "support/window_test.h"
#include "support/await_sync.h"
#include "support/reference_db.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"
#include "support/window_shot.h"

namespace oskro {
namespace {

using test::awaitSync;
using test::SimulatedUnit;
using test::waitUntil;

// Serial the simulated unit reports when plugged. Tiles are looked up by it, and it matches the
// 'ZOZ.*' pattern inserted into the database in SetUp, so a connected unit's identity picks that
// device type.
constexpr auto kSerial = "ZOZ1";

// Builds each segment's image from "content of " plus the segment's name, so every segment differs
// from the others. A test can then compare a unit segment with the exact bytes it dropped.
QByteArray image(SegmentType s) { return SimulatedUnit::segmentImage("content of " + segmentName(s).toUtf8()); }

// A ".gcub" of these segments taken from the unit `serial`.
QByteArray backupFile(const QString& serial, const SegmentMap& segments) {
  // Builds the device data for `serial` and `segments` with mapToDeviceData and serialises it to a
  // std::string, which is then copied into a QByteArray. An empty serial gives a backup with no
  // unit named, as the offline import test uses.
  return QByteArray::fromStdString(mapToDeviceData(serial, segments).SerializeAsString());
}

// Scans the top-level widgets for a DroppedRestoreDialog that is visible, so a hidden one does not
// count. Returns null when none is shown, which tests use to see the dialog gone.
DroppedRestoreDialog* openRestoreDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<DroppedRestoreDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Starts from an empty configuration and adds `analog` analog inputs numbered 1 to `analog`, then
// encrypts it with the serializer. Tests tell loads apart by device count: configurationBlob(3)
// must load as three devices.
QByteArray configurationBlob(int analog) {
  auto configuration = ConfigDeserialize::empty();
  for (int i = 0; i < analog; ++i) configuration->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(i + 1));
  return ConfigSerializer(*configuration).encrypt();
}

// Same visible top-level scan as openRestoreDialog, for the device-type picker; null while no
// picker is shown.
DevicePickerDialog* openPicker() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<DevicePickerDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Fixture parameterised by theme. Each test calls start() itself, so it can prepare stored state
// or plug the unit at the point it needs.
class HomeWindow : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // Applies the application look once for the whole suite, before any window exists.
  static void SetUpTestSuite() { test::installAppLook(); }
  // Builds a fresh shipped database in the temp folder, with the fixture's types plus one extra
  // 'ZOZ' type. It also prepares a simulated unit whose segment 0 holds a two-input configuration
  // and whose segment 6 holds a transmission segment.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::prepareWindowTest(QDir(dir.path())));
    QDir().mkpath(dir.filePath("shipped"));
    // The fixture's types and the type a ZOZ unit's identity chooses.
    test::buildFixtureDatabase(dir.filePath("shipped/data.db"),
                               "INSERT INTO deviceType (id, name, serialNumberPattern) VALUES (4, 'ZOZ', 'ZOZ.*');");
    // The cached device list is cleared before the new path is set, so the picker and the identity
    // lookup read this test's database.
    DatabaseHelper::clearDeviceListCache();
    DatabaseHelper::setShippedDatabasePath(dir.filePath("shipped/data.db"));
    enumerator = std::make_shared<test::SimulatedPortEnumerator>();
    unit = std::make_unique<SimulatedUnit>();
    // Two analog inputs: "Read Configuration" later expects exactly two devices from the unit.
    unit->setSegment(0, configurationBlob(2));
    unit->setSegment(6, SimulatedUnit::transmissionSegment());
  }
  void TearDown() override {
    // OfflineSegmentCache is reached through static calls and outlives the window, so it is
    // emptied before the window is finished. Otherwise one test's offline backup would leak into
    // the next.
    OfflineSegmentCache::clear();
    test::finishWindowTest(app);
  }

  void start() {
    // Starts the window on the simulated enumerator, then forces the parameter's theme. It waits
    // until the home page shows a HomeScreen, then records every info bar. Messages go into
    // infoBars in order, and severities maps each message to the last severity seen for it.
    app = test::startWindow(enumerator);
    ASSERT_TRUE(app);
    appTheme().setMode(GetParam());
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    QObject::connect(home(), &MyHomePage::infoBarShown, home(),
                     [this](const QString& message, InfoBarSeverity severity) {
                       infoBars << message;
                       severities[message] = severity;
                     });
  }
  // Offers the unit with a fixed port description, serial, product and maker. The list test checks
  // exactly these strings on the tile: "USB serial", kSerial, "Unit" and "Maker".
  void plug() {
    enumerator->plugUnit(*unit, {unit->portName(), "USB serial", unit->identity().vendorId,
                                 unit->identity().productId, kSerial, "Unit", "Maker"});
  }
  // Plugs the unit, clicks Connect and declines the download offer, so no configuration is loaded.
  // It then waits for the action bar, which only a connected unit shows.
  void connectUnit() {
    plug();
    ASSERT_TRUE(waitUntil([&] { return screen()->deviceTile(kSerial) != nullptr; }));
    screen()->deviceTile(kSerial)->connectButton()->click();
    // Nothing is loaded: the window offers the download; the home page's tile is tested apart.
    ContentDialog* offer = nullptr;
    // Looks the offer up by its exact title, as the window spells it.
    ASSERT_TRUE(waitUntil([&] { return (offer = test::openContentDialog("Donwload config?")) != nullptr; }));
    // Cancel leaves the configuration holder empty. Tests that need a loaded configuration read or
    // drop one afterwards.
    offer->button("Cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->actionBar() != nullptr; }));
    appTheme().setMode(GetParam());  // connecting applies the unit's stored look
  }

  // Null before the shell exists. screen() is additionally null whenever the home page shows
  // another child, such as the docked screen or the controller page. The waitUntil lambdas rely on
  // these nulls instead of crashing.
  MyHomePage* home() { return app->shell ? app->shell->homePage() : nullptr; }
  HomeScreen* screen() { return home() ? qobject_cast<HomeScreen*>(home()->child()) : nullptr; }
  ConfigurationCubit& configuration() { return *app->holders->configurationCubit(); }
  // Null while nothing is loaded; tests assert that with EXPECT_FALSE(loaded()).
  std::shared_ptr<ConfigDeserialize> loaded() { return ConfigurationStateX::config(configuration().state()); }
  // Suffix for screenshot names, so the dark and light runs write separate files.
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // Needs an exact message match. Tests that only know part of a message search infoBars
  // themselves.
  bool waitForInfo(const QString& message) { return waitUntil([&] { return infoBars.contains(message); }); }

  // The window with its open dialogs drawn over it, as the user sees it.
  void shot(const QString& name) {
    // Pending layout and paint events are processed first, so the saved picture shows the latest
    // state. The file is named home_<name>_<look>.
    QApplication::processEvents();
    EXPECT_TRUE(test::saveWindowWithDialogs(app->window.get(), "home_" + name + "_" + look()));
  }


  // A file in the temp folder with these bytes.
  QUrl file(const QString& name, const QByteArray& bytes) {
    // Writes into the test's temp folder. EXPECT is used instead of ASSERT because the function
    // returns a value. The QFile closes when it goes out of scope, so the bytes are on disk before
    // the URL is dropped.
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(dir.filePath(name));
  }
  // Drags these files over the window; true when the window accepts the drag.
  bool dragOver(const QList<QUrl>& urls) {
    // Sends a drag-enter at (200, 200) straight to the home page and reports whether its handler
    // accepted it. The mime data lives on the stack only for this call.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(home(), &enter);
    return enter.isAccepted();
  }
  // Sends the enter before the drop, in the order a real drag produces. The enter's result is
  // ignored, so a drag the window refused is still followed by a drop.
  void drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // Returns the acceptance, but drop() discards it.
    dragOver(urls);
    QDropEvent event(QPointF(200, 200), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(home(), &event);
  }
  // The spy is created before the drop, so a dropHandled emitted during sendEvent is already
  // counted. Only when nothing came yet does it wait up to 5 s.
  bool dropAndWait(const QList<QUrl>& urls) {
    QSignalSpy handled(home()->fileDrop(), &GlobalFileDrop::dropHandled);
    drop(urls);
    return handled.count() > 0 || handled.wait(5000);
  }

  // Scales the window's timings to 5% for every test. Tests that watch an animation open their own
  // guard at 1.0 to run it at full length while it lives.
  timing::ScaleGuard fast{0.05};
  // Holds the shipped database and every dropped file; it is removed with the fixture.
  QTemporaryDir dir;
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SimulatedUnit> unit;
  std::unique_ptr<Application> app;
  // Every info-bar message in the order shown, duplicates included.
  QStringList infoBars;
  // Keyed by message, so a repeated message keeps only its latest severity.
  QMap<QString, InfoBarSeverity> severities;
};

// Walks the whole life of a unit: the empty list, the listed tile, connecting, reading the
// configuration, and disconnecting after the question.
TEST_P(HomeWindow, ListsTheUnitConnectsReadsAndDisconnects) {
  start();
  ASSERT_TRUE(waitUntil([&] { return screen()->deviceArea()->findChild<QLabel*>("noDevicesText") != nullptr; }));
  // With no unit plugged, the device area shows only this text.
  EXPECT_EQ(screen()->deviceArea()->findChild<QLabel*>("noDevicesText")->text(), "❌ No devices found");
  for (const char* title : {"Open Config", "Save As", "Create New", "Advanced"}) ASSERT_TRUE(screen()->toolbarTile(title)) << title;
  // Save As stays disabled until a configuration is loaded; Open Config works at once.
  EXPECT_FALSE(screen()->toolbarTile("Save As")->isTileEnabled()) << "nothing is loaded";
  EXPECT_TRUE(screen()->toolbarTile("Open Config")->isTileEnabled());
  shot("no_unit");

  // Plugging alone lists the unit without connecting, so no action bar yet.
  plug();
  ASSERT_TRUE(waitUntil([&] { return screen()->deviceTile(kSerial) != nullptr; }));
  DeviceTile* tile = screen()->deviceTile(kSerial);
  EXPECT_EQ(tile->connectButton()->text(), "Connect");
  EXPECT_FALSE(screen()->actionBar());
  ASSERT_TRUE(screen()->deviceArea()->findChild<QLabel*>("availableDevicesHeading"));
  QStringList lines;
  for (auto* label : tile->findChildren<ElidedLabel*>()) lines << label->text();
  // The joined lines are printed when the check fails, to show what the tile holds.
  EXPECT_TRUE(lines.contains("Serial: ZOZ1")) << lines.join('|').toStdString();
  EXPECT_TRUE(lines.contains("Port: USB serial"));
  EXPECT_TRUE(lines.contains("Manufacturer: Maker"));
  EXPECT_TRUE(lines.contains("Unit: Unit"));
  shot("list");

  // After connecting, the same serial has exactly one tile and its button now disconnects.
  connectUnit();
  tile = screen()->deviceTile(kSerial);
  ASSERT_TRUE(tile);
  EXPECT_EQ(screen()->deviceTiles().size(), 1);
  EXPECT_EQ(tile->connectButton()->text(), "Disconnect");
  for (const char* title : {"Read Configuration", "Write Configuration", "Erase Configuration", "Restart Device"})
    ASSERT_TRUE(screen()->actionBar()->tile(title)) << title;

  // "Read Configuration" asks, then reads the unit's configuration; "Save As" follows.
  QTest::mouseClick(screen()->actionBar()->tile("Read Configuration"), Qt::LeftButton);
  ContentDialog* ask = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ask = test::openContentDialog("Donwload config?")) != nullptr; }));
  ask->button("Download")->click();
  // Reading a full configuration over the simulated link gets a longer 8 s timeout.
  ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }, 8000));
  // Two devices: the configuration stored in the unit's segment 0 in SetUp.
  EXPECT_EQ(loaded()->ioDeviceModel().devices().size(), 2u);
  ASSERT_TRUE(waitUntil([&] { return screen()->toolbarTile("Save As") && screen()->toolbarTile("Save As")->isTileEnabled(); }));
  // Waits for the progress dialog to close before taking the screenshot.
  ASSERT_TRUE(waitUntil([&] { return !home()->progressDialog(); }, 8000));
  shot("connected");

  // "Disconnect" asks first.
  screen()->deviceTile(kSerial)->connectButton()->click();
  ContentDialog* question = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (question = test::openContentDialog("Disconnect device")) != nullptr; }));
  question->button("Yes")->click();
  // The screen may be rebuilt while disconnecting, so it is checked for null on each poll. On
  // timeout the serial cubit's state is printed.
  ASSERT_TRUE(waitUntil([&] {
    auto* t = screen() ? screen()->deviceTile(kSerial) : nullptr;
    return t && t->connectButton()->text() == "Connect";
  })) << toString(app->holders->serialDeviceCubit().state()).toStdString();
  // The action bar goes with the connection.
  EXPECT_FALSE(screen()->actionBar());
}

// Records each tile that replaces the unit's tile while switching states. It checks where the
// switch starts, that the size moves one way only, and where it ends.
TEST_P(HomeWindow, UnitTileGoesOverBetweenConnectedAndNot) {
  timing::ScaleGuard realTime{1.0};  // the 250 ms at full length, to see it under way
  start();
  plug();
  ASSERT_TRUE(waitUntil([&] { return screen()->deviceTile(kSerial) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return screen()->deviceTile(kSerial)->isVisible(); }));
  // A short wait lets the first layout settle before the list tile's size is taken.
  QTest::qWait(50);
  const QSize listSize = screen()->deviceTile(kSerial)->size();
  // A tile shown for the first time does not switch, so its size is the list size at rest.
  EXPECT_FALSE(screen()->deviceTile(kSerial)->isSwitching()) << "a tile that first shows does not fade";

  // Each tile that replaces the unit's tile in the other state: where it starts, and the heights
  // it passes through.
  struct Seen {
    // QPointer so a tile deleted by a later rebuild reads as null instead of dangling.
    QPointer<DeviceTile> tile;
    QSize startHint;
    bool veiled = false;
    QList<int> heights;
  };
  // One entry per switching tile, in the order the rebuilds create them.
  std::vector<Seen> seen;
  // On each rebuild, a tile that is switching is recorded with its starting size hint and whether
  // its veil child exists yet.
  QObject::connect(screen(), &HomeScreen::rebuilt, screen(), [&] {
    if (auto* t = screen()->deviceTile(kSerial); t && t->isSwitching())
      seen.push_back({t, t->sizeHint(), t->findChild<QWidget*>("deviceTileVeil") != nullptr, {}});
  });
  // Samples the newest tile's height hint every 5 ms while it switches, and saves one screenshot
  // once the progress is between 0.3 and 0.7.
  QTimer sampler;
  bool pictured = false;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    // Samples stop once the newest tile is gone or done; older entries keep what they collected.
    if (seen.empty() || !seen.back().tile || !seen.back().tile->isSwitching()) return;
    seen.back().heights << seen.back().tile->sizeHint().height();
    const double progress = seen.back().tile->switchProgress();
    // pictured makes sure only the first mid-switch sample saves a screenshot.
    if (!pictured && progress > 0.3 && progress < 0.7) {
      pictured = true;
      EXPECT_TRUE(test::saveWindowWithDialogs(app->window.get(), "home_tile_switching_" + look()));
    }
  });
  sampler.start(5);

  // A rebuild while the change runs hands it on to the next tile, which goes on from there.
  auto finished = [&] { return !seen.empty() && seen.back().tile && !seen.back().tile->isSwitching(); };
  // Checks every entry from index `from` onward. Heights must be ascending when growing and, via
  // reverse iterators, descending when shrinking. std::is_sorted is not strict, so repeated
  // heights pass: {40, 40, 55, 80} passes as growing, while {80, 60, 70} fails as shrinking.
  auto heightsSorted = [&](std::size_t from, bool growing) {
    for (std::size_t i = from; i < seen.size(); ++i) {
      const QList<int>& h = seen[i].heights;
      if (growing ? !std::is_sorted(h.begin(), h.end()) : !std::is_sorted(h.rbegin(), h.rend())) return false;
    }
    return true;
  };
  // Connecting rebuilds the screen, which produces the first switching tile.
  connectUnit();
  ASSERT_TRUE(waitUntil(finished));
  ASSERT_FALSE(seen.empty());
  DeviceTile* connected = seen.back().tile;
  EXPECT_TRUE(connected->isConnectedTile());
  // The first connected tile starts from the list tile's size measured before the switch.
  EXPECT_EQ(seen.front().startHint, listSize) << "starts from the list tile's size";
  EXPECT_TRUE(seen.front().veiled) << "the old look lies over it while it fades";
  EXPECT_TRUE(heightsSorted(0, true)) << "it grows steadily";
  EXPECT_GT(connected->naturalSize().height(), listSize.height());
  // The switch ends once the tile reaches its natural size. The veil and the content's graphics
  // effect must be gone then.
  ASSERT_TRUE(waitUntil([&] { return connected->size() == connected->naturalSize(); }));
  EXPECT_FALSE(connected->findChild<QWidget*>("deviceTileVeil"));
  EXPECT_FALSE(connected->content()->graphicsEffect()) << "at rest the content is drawn directly";
  const QSize connectedSize = connected->size();

  // Back to the list: the tile shrinks from the connected size.
  const std::size_t before = seen.size();
  // Disconnect asks first; answering Yes starts the switch back to the list tile.
  screen()->deviceTile(kSerial)->connectButton()->click();
  ContentDialog* question = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (question = test::openContentDialog("Disconnect device")) != nullptr; }));
  question->button("Yes")->click();
  // Waits for an entry recorded after the disconnect and for that entry's switch to finish.
  ASSERT_TRUE(waitUntil([&] { return seen.size() > before && finished(); }));
  EXPECT_FALSE(seen.back().tile->isConnectedTile());
  // The first tile after the disconnect starts from the connected size noted before.
  EXPECT_EQ(seen[before].startHint, connectedSize);
  EXPECT_TRUE(heightsSorted(before, false)) << "it shrinks steadily";
  // The list tile ends at the same size as before connecting.
  ASSERT_TRUE(waitUntil([&] { return seen.back().tile->size() == listSize; }));
}

// A unit whose port, maker and product names are long: the names end in an ellipsis and the
// tile's button stays whole, in the list and once connected.
TEST_P(HomeWindow, LongUnitNamesAreCutAndTheButtonStaysWhole) {
  // Plugs a unit whose port, product and maker strings all carry the long text.
  start();
  const QString longText = "USB serial device on the rear hub of the calibration bench, port 7";
  enumerator->plugUnit(*unit, {unit->portName(), longText, unit->identity().vendorId, unit->identity().productId, kSerial,
                               "Transmission control unit, bench sample " + longText, "Maker of " + longText});
  // Waits until the tile is visible and at rest, then checks the button's rectangle, mapped into
  // tile coordinates, lies inside the tile. The button must be at least as wide as its hint. At
  // least one label holding the long text must show a first line ending in U+2026, the ellipsis.
  // An ASSERT inside returns only from this lambda.
  const auto buttonWhole = [&](const char* state) {
    DeviceTile* tile = screen()->deviceTile(kSerial);
    ASSERT_TRUE(tile);
    QPushButton* button = tile->connectButton();
    ASSERT_TRUE(waitUntil([&] { return tile->isVisible() && !tile->isSwitching() && tile->size() == tile->naturalSize(); }));
    const QRect inTile(button->mapTo(tile, QPoint(0, 0)), button->size());
    EXPECT_TRUE(tile->rect().contains(inTile)) << state << ": the button is cut by the tile's edge";
    EXPECT_GE(button->width(), button->sizeHint().width()) << state;
    bool elided = false;
    for (auto* line : tile->findChildren<ElidedLabel*>())
      elided |= line->text().contains(longText) && line->visibleLines().value(0).endsWith(QChar(0x2026));
    EXPECT_TRUE(elided) << state << ": long names end in an ellipsis";
  };
  ASSERT_TRUE(waitUntil([&] { return screen()->deviceTile(kSerial) != nullptr; }));
  buttonWhole("list");
  connectUnit();
  buttonWhole("connected");
  EXPECT_EQ(screen()->deviceTile(kSerial)->connectButton()->text(), "Disconnect");
  shot("connected_long_names");
}

// Selection and hover in the picker rows change through a share between 0 and 1 instead of at
// once.
TEST_P(HomeWindow, PickerRowsChangeTheirLookGradually) {
  timing::ScaleGuard realTime{1.0};  // the 120 ms at full length
  start();
  QTest::mouseClick(screen()->toolbarTile("Create New"), Qt::LeftButton);
  DevicePickerDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  DeviceTypeRow* first = picker->rows()[0];
  DeviceTypeRow* second = picker->rows()[1];
  QTest::mouseClick(first, Qt::LeftButton);
  // Read right after the click, before the event loop runs, so the share cannot have reached 1
  // yet.
  EXPECT_LT(first->selectedShare(), 1.0) << "the look changes over time, not at once";
  ASSERT_TRUE(waitUntil([&] { return first->selectedShare() == 1.0; }));
  QTest::mouseClick(second, Qt::LeftButton);
  // Selecting the second row fades the first out gradually too, so it still holds some share right
  // after the click.
  EXPECT_GT(first->selectedShare(), 0.0);
  ASSERT_TRUE(waitUntil([&] { return first->selectedShare() == 0.0 && second->selectedShare() == 1.0; }));

  // Hovering tints a row that is not selected, and the tint goes again on leaving.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // The row gets the enter directly, without moving the real mouse, so the test does not depend on
  // the pointer.
  QApplication::sendEvent(first, &enter);
  ASSERT_TRUE(waitUntil([&] { return first->hoveredShare() == 1.0; }));
  // Samples one pixel near the bottom middle of the fully hovered row. After leaving, the same
  // pixel must differ.
  const QColor tinted = first->grab().toImage().pixelColor(first->width() / 2, first->height() - 3);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(first, &leave);
  ASSERT_TRUE(waitUntil([&] { return first->hoveredShare() == 0.0; }));
  EXPECT_NE(first->grab().toImage().pixelColor(first->width() / 2, first->height() - 3), tinted);
  // Cancel closes the picker so it does not outlive the test.
  picker->cancelButton()->click();
}

// Create New opens the picker; OK with a type navigates to the configuration page with a new,
// unnamed configuration.
TEST_P(HomeWindow, CreateNewPicksADeviceTypeAndOpensTheConfigurationPage) {
  start();
  QTest::mouseClick(screen()->toolbarTile("Create New"), Qt::LeftButton);
  DevicePickerDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  // Four rows, the last being the 'ZOZ' type that SetUp inserted with id 4, since the rows follow
  // the type id.
  ASSERT_EQ(picker->rows().size(), 4);
  EXPECT_EQ(picker->title(), "Select Device Type");
  EXPECT_EQ(picker->rows()[0]->type().deviceName, "ZOZ TCU");  // in the order of the type id
  EXPECT_EQ(picker->rows()[2]->type().deviceName, "Bare unit");
  EXPECT_EQ(picker->rows()[3]->type().deviceName, "ZOZ");
  // OK stays disabled until a row is chosen.
  EXPECT_FALSE(picker->okButton()->isEnabled()) << "OK only after a choice";
  QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
  QTest::mouseClick(picker->rows()[1], Qt::LeftButton);  // the choice moves
  EXPECT_TRUE(picker->okButton()->isEnabled());
  EXPECT_FALSE(picker->rows()[0]->isSelected());
  EXPECT_TRUE(picker->rows()[1]->isSelected());
  shot("picker");
  picker->okButton()->click();
  // OK loads an empty configuration named "New Config" and routes to the configuration page.
  ASSERT_TRUE(waitUntil([&] { return app->router->location().path == routes::configuration; }));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, "New Config");
}

// Escape and Cancel both complete the picker's task with no type, whether or not a row was chosen.
TEST_P(HomeWindow, PickerLeftWithEscapeGivesNoneAndLoadsNothing) {
  start();
  // Escape while the list is still being read, and after it is shown: none either way.
  auto result = std::make_shared<std::optional<std::optional<ConfigDeviceType>>>();
  // A lambda with no captures taking its arguments by value: a coroutine keeps its parameters in
  // its frame, while captures would belong to the lambda object that dies after the call.
  auto run = [](QPointer<QWidget> context, auto result) -> QCoro::Task<> {
    *result = co_await showDevicePickerDialog(context);
  };
  // The task is not awaited; it runs until the dialog opens, so the picker is found right after.
  run(home(), result);
  DevicePickerDialog* picker = openPicker();
  ASSERT_TRUE(picker);
  // The loading state is only pictured when the list was still being read at this point.
  if (picker->isLoading()) shot("picker_loading");
  QTest::keyClick(picker, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  // The task finished, and the type it gives is empty.
  EXPECT_FALSE(result->value());

  // A fresh result, so has_value() starts false again for the second run.
  run(home(), result = std::make_shared<std::optional<std::optional<ConfigDeviceType>>>());
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
  picker->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value()) << "Cancel gives none even with a row chosen";
}

// A configuration dropped while a unit is connected loads without the picker, under the file's
// name. The offline backup is cleared.
TEST_P(HomeWindow, DroppedConfigurationWithAUnitLoadsUnderItsSerialAndClearsTheOfflineBackup) {
  start();
  connectUnit();
  // Seeds the offline cache and the home page's flag, so their clearing can be seen.
  SegmentMap cached;
  cached.insertOrAssign(SegmentType::config, QByteArray("old"));
  OfflineSegmentCache::replace(cached);
  home()->setOfflineBackupLoaded(true);

  // An unsupported file, a configuration and a backup whose bytes would not parse. The
  // configuration comes first among the supported ones.
  const QUrl note = file("a.txt", "not read");
  const QUrl conf = file("b.conf", configurationBlob(3));
  const QUrl backup = file("c.gcub", "never read");
  // A drag is accepted as long as one of its files has a supported name.
  EXPECT_TRUE(dragOver({note, conf}));
  EXPECT_TRUE(home()->fileDrop()->dropHovering());
  EXPECT_TRUE(home()->fileDrop()->isVisible());
  EXPECT_EQ(home()->fileDrop()->cardTitle()->text(), "Release to load file");
  shot("drop_overlay");

  QSignalSpy dispatched(home()->fileDrop(), &GlobalFileDrop::dispatched);
  // The three files go in one drop; only the first supported item is dispatched, so the backup's
  // bytes are never read.
  ASSERT_TRUE(dropAndWait({note, conf, backup}));
  EXPECT_FALSE(home()->fileDrop()->dropLoading());
  ASSERT_TRUE(dispatched.count() > 0 || dispatched.wait(3000));
  EXPECT_EQ(dispatched.takeFirst().at(0).toString(), "conf") << "the first supported item wins";
  EXPECT_FALSE(openPicker()) << "a connected unit names the device";
  // Three devices: the dropped blob, not the unit's stored two-input configuration.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->ioDeviceModel().devices().size() == 3u; }));
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, "b.conf");
  ASSERT_TRUE(waitUntil([&] { return !home()->offlineBackupLoaded(); }));
  EXPECT_FALSE(OfflineSegmentCache::hasSegments());
}

// Without a unit, the picker decides: Cancel loads nothing, and a chosen type loads the file under
// its name.
TEST_P(HomeWindow, DroppedConfigurationWithoutAUnitAsksForTheDeviceType) {
  start();
  // Upper-case name and extension; the drop still goes the configuration path.
  const QUrl conf = file("SETUP.CONF", configurationBlob(1));
  ASSERT_TRUE(dropAndWait({conf}));
  DevicePickerDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  picker->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !openPicker(); }));
  // A short wait after the picker closes, so a late load would already show.
  QTest::qWait(50);
  EXPECT_FALSE(loaded()) << "no choice, nothing loaded";

  // The same file again, this time choosing the first type.
  ASSERT_TRUE(dropAndWait({conf}));
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
  picker->okButton()->click();
  ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, "SETUP.CONF");
}

// A dropped CAN dump or data log is handed to its page through its pending-import notifier. The
// page navigates there and takes it.
TEST_P(HomeWindow, DroppedDumpAndLogGoToTheirPagesThroughTheirHandOvers) {
  start();
  // The notifier is held by reference, so each case watches the app's own notifier.
  const struct {
    const char* name;
    PendingImportNotifier& notifier;
    QString route;
  } cases[] = {
      {"bus.candump", pending_imports::canDump(), routes::canDump},
      {"x.conf.log", pending_imports::dataLogger(), routes::dataLogger},
  };
  for (const auto& c : cases) {
    // What the drop hands over; the page takes it, so the hand-over is empty afterwards.
    std::vector<std::shared_ptr<const PendingFileImport>> handed;
    // Connection context for this iteration. It dies at the end of the loop body, so the lambda
    // capturing `handed` is disconnected before `handed` goes away.
    QObject guard;
    QObject::connect(&c.notifier, &PendingImportNotifier::changed, &guard, [&] {
      // Only non-null values are recorded, so the page taking the import, which leaves the
      // notifier empty, does not count as a hand-over.
      if (c.notifier.value()) handed.push_back(c.notifier.value());
    });
    const QByteArray bytes(3 * 1024 * 1024, 'x');  // a large file is read off the event loop
    ASSERT_TRUE(dropAndWait({file(c.name, bytes)}));
    // The route changes to the file's page only after the large file has been read.
    ASSERT_TRUE(waitUntil([&] { return app->router->location().path == c.route; })) << c.name;
    // One hand-over per drop, with the file's name and all its bytes.
    ASSERT_EQ(handed.size(), 1u) << c.name;
    EXPECT_EQ(handed[0]->name, c.name);
    EXPECT_EQ(handed[0]->bytes, bytes);
    EXPECT_TRUE(waitUntil([&] { return !c.notifier.value(); })) << c.name << " taken once by its page";
    // A dump or a log never loads a configuration.
    EXPECT_FALSE(loaded());
    // Back home, so the next case drops onto the home page again.
    app->router->go(routes::home);
  }
}

// Covers unsupported names, folders, missing files, bad contents, non-file drags and drags during
// a running read.
TEST_P(HomeWindow, UnsupportedUnreadableAndRefusedDrops) {
  start();
  // Only unsupported names: a warning, nothing read.
  ASSERT_TRUE(dropAndWait({file("notes.txt", "x"), file("table.csv", "y")}));
  // Only unsupported files: a warning listing the accepted types.
  ASSERT_TRUE(waitForInfo("Drop a .conf, .zoz, .gcub, .candump, or .log file."));
  EXPECT_EQ(severities["Drop a .conf, .zoz, .gcub, .candump, or .log file."], InfoBarSeverity::warning);

  // A folder with a supported name, and a file that cannot be opened: the reason as an error.
  QDir(dir.path()).mkpath("folder.conf");
  // A folder named like a configuration is accepted by name but cannot be read, which shows an
  // error naming it.
  ASSERT_TRUE(dropAndWait({QUrl::fromLocalFile(dir.filePath("folder.conf"))}));
  ASSERT_TRUE(waitUntil([&] { return severities.values().contains(InfoBarSeverity::error); }));
  // The first message shown as an error; so far only the folder's.
  const QString folderError = severities.key(InfoBarSeverity::error);
  EXPECT_TRUE(folderError.contains("folder.conf")) << folderError.toStdString();
  // No file was ever written under this name, so opening it fails.
  ASSERT_TRUE(dropAndWait({QUrl::fromLocalFile(dir.filePath("gone.zoz"))}));
  // The message only needs to contain the file's name somewhere.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& m : infoBars) if (m.contains("gone.zoz")) return true;
    return false;
  }));
  EXPECT_FALSE(loaded());

  // Garbage and an empty ".conf" reach the configuration holder, which reports its error.
  for (const QByteArray& bytes : {QByteArray("\x01\x02garbage", 9), QByteArray()}) {
    // Connects for each round, since the round ends by disconnecting; a connected unit avoids the
    // picker.
    connectUnit();
    ASSERT_TRUE(dropAndWait({file("bad.conf", bytes)}));
    // Either outcome counts; the point is only that the bytes reached the configuration holder and
    // it settled.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ConfigurationError>(configuration().state()) ||
                                       std::holds_alternative<ConfigurationLoaded>(configuration().state()); }));
    // Disconnects with a confirmation that answers yes at once, so no question dialog opens.
    // runTask waits for it to end.
    test::runTask(app->holders->serialDeviceCubit().disconnect([]() -> QCoro::Task<bool> { co_return true; }, home()));
  }

  // A drag that carries no file is refused; so is any drag while a drop is read.
  QMimeData text;
  // Plain text with no URLs: the drag is refused on entry.
  text.setText("hello");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(home(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  // 16 MiB, so the read may still be running right after the drop. The checks inside the if only
  // run when it is.
  const QUrl big = file("big.log", QByteArray(16 * 1024 * 1024, 'y'));
  drop({big});
  if (home()->fileDrop()->dropLoading()) {
    shot("drop_loading");
    // While one drop is being read, a new drag is refused even for a supported file.
    EXPECT_FALSE(dragOver({file("other.conf", "z")}));
  }
  // Waits for the big read to end before teardown.
  ASSERT_TRUE(waitUntil([&] { return !home()->fileDrop()->dropLoading(); }));
}


// A backup of the connected unit, confirmed, restores every segment under the restore dialog.
TEST_P(HomeWindow, DroppedBackupRestoresTheUnitUnderItsDialog) {
  start();
  connectUnit();
  SegmentMap segments;
  // Every segment in decode order, each with its own distinct image.
  for (SegmentType s : decodedSegmentOrder()) segments.insertOrAssign(s, image(s));
  ASSERT_TRUE(dropAndWait({file("unit.gcub", backupFile(kSerial, segments))}));
  ContentDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = test::openContentDialog("Restore backup?")) != nullptr; }));
  // The confirmation names the dropped file.
  EXPECT_TRUE(confirm->findChild<QLabel*>("dialogMessage")->text() ==
              "This will erase and overwrite device segments using unit.gcub.");
  EXPECT_FALSE(confirm->findChild<QLabel*>("restoreNote")) << "same unit, matching checksums";
  unit->setAnswerDelay(std::chrono::milliseconds(400));  // slow enough to watch the rows
  confirm->button("Restore")->click();
  DroppedRestoreDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = openRestoreDialog()) != nullptr; }));
  EXPECT_EQ(dialog->title(), "Restoring backup");
  // Six rows in the dialog's order of labels, all pending at the start.
  ASSERT_EQ(dialog->rows().size(), 6);
  QStringList labels;
  for (auto* row : dialog->rows()) labels << row->label();
  EXPECT_EQ(labels, (QStringList{"Configuration", "Dynamic adaptation backup", "Dynamic adaptation", "Valve adaptation",
                                 "Transmission configuration", "Static adaptation"}));
  // Nothing written yet: 0 of 6.
  EXPECT_EQ(dialog->counter()->text(), "0/6");
  // Escape does not close the restore dialog while the restore runs.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible()) << "the restore dialog stays while the restore runs";
  // With the unit's 400 ms answer delay, the writing phase gets an 8 s timeout.
  ASSERT_TRUE(waitUntil([&] { return dialog && dialog->phaseTitle()->text() == "Writing segments"; }, 8000));
  shot("restore_writing");
  // Success shows an info bar and closes the dialog.
  ASSERT_TRUE(waitForInfo("Restore completed successfully"));
  EXPECT_FALSE(openRestoreDialog());
  // Each unit segment, found by its number, now holds exactly the dropped image.
  for (SegmentType s : decodedSegmentOrder()) EXPECT_EQ(unit->segment(segmentNumber(s)), image(s)) << segmentName(s).toStdString();
}

// A backup from another serial with one empty segment and one altered segment, against a unit that
// refuses one erase.
TEST_P(HomeWindow, DroppedBackupOfAnotherUnitNamesBothAndAFailedEraseShowsItsRow) {
  start();
  connectUnit();
  SegmentMap segments;
  for (SegmentType s : decodedSegmentOrder())
    segments.insertOrAssign(s, s == SegmentType::valveAdaptation ? QByteArray() : image(s));
  QByteArray broken = image(SegmentType::staticAdaptation);
  broken[6] = broken[6] ^ 0x55;  // payload changed, trailer kept
  // The altered image replaces the good one, so the confirmation lists Static adaptation.
  segments.insertOrAssign(SegmentType::staticAdaptation, broken);
  // A known value in the unit's valve segment, to prove the skipped segment is left as it was.
  unit->setSegment(segmentNumber(SegmentType::valveAdaptation), "kept valve");
  // The first erase is refused, which the configuration row shows as ERROR.
  unit->refuseErases(1);
  // The backup names "ZOZ9", not the connected kSerial.
  ASSERT_TRUE(dropAndWait({file("other.gcub", backupFile("ZOZ9", segments))}));
  ContentDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = test::openContentDialog("Restore backup?")) != nullptr; }));
  QStringList notes;
  for (auto* label : confirm->findChildren<QLabel*>("restoreNote")) notes << label->text();
  // Two notes: one naming both serials, one naming the altered segment.
  EXPECT_EQ(notes.size(), 2) << notes.join('|').toStdString();
  EXPECT_TRUE(notes.join(' ').contains("ZOZ9") && notes.join(' ').contains(kSerial));
  EXPECT_TRUE(notes.join(' ').contains("Static adaptation"));
  shot("restore_confirm");
  confirm->button("Restore")->click();
  DroppedRestoreDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = openRestoreDialog()) != nullptr; }));
  // Finds a row by the segment's label; null when none has it.
  auto rowOf = [&](SegmentType s) -> SegmentRow* {
    for (auto* row : dialog->rows()) if (row->label() == segmentLabel(s)) return row;
    return nullptr;
  };
  EXPECT_EQ(rowOf(SegmentType::valveAdaptation)->chip(), "SKIPPED") << "empty in the backup";
  // 0/5, not 0/6: the skipped segment is not counted.
  EXPECT_EQ(dialog->counter()->text(), "0/5");
  ASSERT_TRUE(waitUntil([&] { return dialog && rowOf(SegmentType::config)->chip() == "ERROR"; }, 8000));
  shot("restore_error");
  // The end of a failed restore is reported as a warning or an error; either is accepted.
  ASSERT_TRUE(waitUntil([&] { return severities.values().contains(InfoBarSeverity::warning) ||
                                     severities.values().contains(InfoBarSeverity::error); }, 10000));
  EXPECT_EQ(unit->segment(segmentNumber(SegmentType::valveAdaptation)), "kept valve") << "an empty segment is not touched";
}

// With no unit, a backup's configuration is imported and its other segments kept in the offline
// cache.
TEST_P(HomeWindow, DroppedBackupWithoutAUnitImportsItsConfiguration) {
  start();
  // No configuration segment: a warning, the offline data left as it was.
  SegmentMap noConfig;
  // A backup without a configuration segment, from no named unit.
  noConfig.insertOrAssign(SegmentType::staticAdaptation, image(SegmentType::staticAdaptation));
  ASSERT_TRUE(dropAndWait({file("empty.gcub", backupFile("", noConfig))}));
  ASSERT_TRUE(waitForInfo("Backup does not contain a configuration segment."));
  // The warning leaves the offline flag and cache as they were.
  EXPECT_FALSE(home()->offlineBackupLoaded());
  EXPECT_FALSE(OfflineSegmentCache::hasSegments());

  // Garbage: an error, nothing changed.
  ASSERT_TRUE(dropAndWait({file("garbage.gcub", QByteArray("\xff\xff\xff\xff garbage", 12))}));
  // Bytes that do not parse as a backup show an error and load nothing.
  ASSERT_TRUE(waitUntil([&] { return severities.values().contains(InfoBarSeverity::error); }));
  EXPECT_FALSE(loaded());

  SegmentMap segments;
  // A four-input configuration, a static adaptation and a transmission configuration.
  segments.insertOrAssign(SegmentType::config, configurationBlob(4));
  segments.insertOrAssign(SegmentType::staticAdaptation, image(SegmentType::staticAdaptation));
  segments.insertOrAssign(SegmentType::transmissionConfig, SimulatedUnit::transmissionSegment());
  ASSERT_TRUE(dropAndWait({file("offline.gcub", backupFile("", segments))}));
  // The import is reported, loaded under the backup's file name, and flagged as an offline backup.
  ASSERT_TRUE(waitForInfo("Backup configuration imported"));
  ASSERT_TRUE(loaded());
  EXPECT_EQ(loaded()->ioDeviceModel().devices().size(), 4u);
  // The transmission segment reaches the loaded configuration.
  EXPECT_TRUE(loaded()->transmissionConfigData);
  EXPECT_EQ(std::get<ConfigurationLoaded>(configuration().state()).configName, "offline.gcub");
  EXPECT_TRUE(home()->offlineBackupLoaded());
  // The static adaptation is not part of the configuration; it waits in the offline cache.
  EXPECT_EQ(OfflineSegmentCache::read(SegmentType::staticAdaptation), image(SegmentType::staticAdaptation));

  // A dropped configuration ends the offline backup.
  ASSERT_TRUE(dropAndWait({file("later.conf", configurationBlob(1))}));
  // No unit, so the dropped configuration asks for the type first.
  DevicePickerDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = openPicker()) && !picker->isLoading(); }));
  QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
  picker->okButton()->click();
  // Loading the dropped configuration clears the offline flag and the cache.
  ASSERT_TRUE(waitUntil([&] { return !home()->offlineBackupLoaded(); }));
  EXPECT_FALSE(OfflineSegmentCache::hasSegments());
}

// Advanced opens the docked screen with the default pages. It stores nothing until a configuration
// exists, then stores the default and each change.
TEST_P(HomeWindow, AdvancedShowsTheDefaultArrangementAndKeepsItOnceAConfigurationIsLoaded) {
  start();
  // The router path becomes the advanced route.
  QTest::mouseClick(screen()->toolbarTile("Advanced"), Qt::LeftButton);
  DockedHomeScreen* docked = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (docked = qobject_cast<DockedHomeScreen*>(home()->child())) != nullptr; }));
  EXPECT_EQ(app->router->location().path, routes::advanced);
  const auto& registry = *docked->registry();
  // The default registry holds these four pages in this order, with the logger auto-hidden.
  EXPECT_EQ(registry.ids(), (std::vector<QString>{"inputs", "controllers", "maps", "logger"}));
  EXPECT_TRUE(docked->dockLayout()->isAutoHidden("logger"));
  EXPECT_EQ(docked->presentPages(), (QSet<QString>{"inputs", "controllers", "maps", "logger"}));
  EXPECT_TRUE(docked->dockLayout()->maybeGetSide(DockSide::left));
  EXPECT_TRUE(docked->dockLayout()->maybeGetSide(DockSide::right));
  QTest::qWait(50);
  // Checked after a short wait, so a deferred save would already have run.
  EXPECT_FALSE(docked->lastStateReady()) << "nothing is kept without a configuration";
  // Nothing is stored under the "dashboard" key; value is an empty optional.
  auto stored = test::runTask(PerspectiveStore::getLastStateJson("dashboard"));
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(stored.value->has_value());

  // The I/O settings panel sits under a transfer holder of its own.
  auto* scope = docked->findChild<DeviceConfigurationScope*>();
  ASSERT_TRUE(scope);
  // An empty name matches any object, so this is the scope's first direct child widget.
  QWidget* ioPage = scope->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(ioPage);
  // The page finds the scope's cubit as its nearest one, which differs from the app-wide cubit.
  EXPECT_EQ(nearestDeviceConfigurationCubit(ioPage), &scope->cubit());
  EXPECT_NE(&scope->cubit(), &app->holders->deviceConfigurationCubit());
  shot("docked_default");

  // A configuration arrives: the default is saved at once.
  QSignalSpy saved(docked, &DockedHomeScreen::lastStateSaved);
  // Loads a configuration directly through the holder, as a file open would.
  test::runTask(configuration().parseConfig(configurationBlob(1), QString(kSerial), "c.conf", false));
  ASSERT_TRUE(saved.count() > 0 || saved.wait(3000));
  // The first save's arrangement, which the store must hold once the write lands.
  const QString defaultJson = saved.takeFirst().at(0).toString();
  // Polls the store, since the save signal may come before the write completes.
  ASSERT_TRUE(waitUntil([&] {
    auto r = test::runTask(PerspectiveStore::getLastStateJson("dashboard"));
    return r.ok() && r.value->has_value() && **r.value == defaultJson;
  }));
  // Without a change nothing more is written.
  QTest::qWait(timing::scaledMs(std::chrono::milliseconds(2500)));
  // The first save was taken off the spy; none followed during the wait.
  EXPECT_EQ(saved.count(), 0);

  // "Add Pages": the logger leaves the strip, the loader comes in; saved within a check.
  QTest::mouseClick(docked->command("Add Page"), Qt::LeftButton);
  // The Add Pages dialog lists every page, with a mark per row.
  ContentDialog* pages = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pages = test::openContentDialog("Add Pages")) != nullptr; }));
  QWidget* logger = pages->findChild<QWidget*>("logger");
  QWidget* loader = pages->findChild<QWidget*>("loader");
  ASSERT_TRUE(logger && loader);
  // Present pages show a check; absent ones show nothing.
  EXPECT_EQ(addPagesRowMark(logger), "check");
  EXPECT_EQ(addPagesRowMark(loader), "");
  QTest::mouseClick(logger, Qt::LeftButton);
  QTest::mouseClick(loader, Qt::LeftButton);
  // Clicking toggles the marks: the logger will close and the loader will be added.
  EXPECT_EQ(addPagesRowMark(logger), "will close");
  EXPECT_EQ(addPagesRowMark(loader), "add");
  shot("add_pages");
  // Apply changes the layout and triggers a save that includes the loader.
  pages->button("Apply")->click();
  ASSERT_TRUE(saved.count() > 0 || saved.wait(3000));
  EXPECT_FALSE(docked->dockLayout()->isAutoHidden("logger"));
  // The logger leaves both the auto-hidden strip and the registry.
  EXPECT_FALSE(docked->registry()->has("logger"));
  EXPECT_EQ(docked->presentPages(), (QSet<QString>{"inputs", "controllers", "maps", "loader"}));
  // The loader page is shown as a placeholder labelled "Firmware Loader".
  ASSERT_TRUE(waitUntil([&] { return docked->findChild<QLabel*>("firmwareLoaderPlaceholder") != nullptr; }));
  EXPECT_EQ(docked->findChild<QLabel*>("firmwareLoaderPlaceholder")->text(), "Firmware Loader");
  EXPECT_TRUE(saved.takeLast().at(0).toString().contains("loader"));
  shot("docked_changed");
}

// A stored arrangement waits until a configuration loads; a damaged one is ignored on the next
// visit.
TEST_P(HomeWindow, AStoredArrangementWithTheCanDumpIsRestoredOnceLoaded) {
  start();
  // An arrangement stored by an earlier visit: the CAN dump docked at the bottom.
  {
    // A separate registry and layout only to produce the stored JSON; both are dropped after the
    // save.
    auto registry = std::make_shared<DockPanelRegistry>();
    auto layout = DockLayout::empty(registry);
    // Both ids are registered before the layout can add them.
    for (const char* id : {"controllers", "candump"}) registry->registerPanel({id, id, nullptr, DockSide::center, {}});
    layout.addPanel("controllers", DockSide::center);
    layout.addPanel("candump", DockSide::bottom);
    // Saved under "dashboard", the key the docked screen reads.
    ASSERT_TRUE(test::runTask(PerspectiveStore::saveLastState("dashboard", layout.exportPerspectiveJson())).ok());
  }
  // The window was started before the save, so the arrangement is read on this visit.
  app->router->go(routes::advanced);
  DockedHomeScreen* docked = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (docked = qobject_cast<DockedHomeScreen*>(home()->child())) != nullptr; }));
  // Before a configuration exists, the screen shows the default without the stored CAN dump.
  EXPECT_FALSE(docked->registry()->has("candump")) << "the first frame shows the default";
  // lastStateStarted signals that the stored arrangement has been applied.
  QSignalSpy started(docked, &DockedHomeScreen::lastStateStarted);
  // Loading a configuration triggers restoring the stored arrangement.
  test::runTask(configuration().parseConfig(configurationBlob(1), QString(kSerial), "c.conf", false));
  ASSERT_TRUE(started.count() > 0 || started.wait(3000));
  EXPECT_TRUE(docked->registry()->has("candump"));
  EXPECT_TRUE(docked->presentPages().contains("candump"));
  // After the restore, the stored arrangement is the one in use.
  EXPECT_TRUE(docked->lastStateReady());

  // A damaged stored arrangement leaves the default and saves nothing on the next visit.
  ASSERT_TRUE(test::runTask(PerspectiveStore::saveLastState("dashboard", R"({"root": {"kind": "weird"}})")).ok());
  QPointer<DockedHomeScreen> first(docked);  // kept until its deferred deletion: no address reuse
  // Going home and back creates a new docked screen, which reads the damaged arrangement.
  app->router->go(routes::home);
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeScreen*>(home()->child()) != nullptr; }));
  app->router->go(routes::advanced);
  // Waits for an instance other than the first. The QPointer keeps the comparison valid even once
  // the first is deleted.
  ASSERT_TRUE(waitUntil([&] {
    docked = qobject_cast<DockedHomeScreen*>(home()->child());
    return docked && docked != first.data();
  }));
  // A short wait, so a late restore or save would already show.
  QTest::qWait(100);
  // The damaged arrangement is not applied; the default four pages stay.
  EXPECT_FALSE(docked->lastStateReady());
  EXPECT_EQ(docked->registry()->ids(), (std::vector<QString>{"inputs", "controllers", "maps", "logger"}));
}

// Runs every test in the dark and light themes, naming each instance after its theme.
INSTANTIATE_TEST_SUITE_P(Looks, HomeWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
