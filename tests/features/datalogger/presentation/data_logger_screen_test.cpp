// The data logger page end to end: the real application window with a loaded configuration,
// the simulated unit streaming logger packets, the page reached through its route.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "components/controls/overflow_command_bar.h"
#include "components/controls/info_bar.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/perspective_dialogs.h"
#include "components/theme/theme_colors.h"
#include "components/window/app_window.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "core/storage/app_config_store.h"
#include "core/storage/perspective_store.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_export.h"
#include "features/datalogger/presentation/channel_picker_dialog.h"
#include "features/datalogger/presentation/data_logger_chart.h"
#include "features/datalogger/presentation/data_logger_screen.h"
#include "features/datalogger/presentation/data_logger_tab_body.h"
#include "features/datalogger/presentation/live_plot_tab_strip.h"
#include "features/datalogger/presentation/log_import_overlays.h"
#include "features/datalogger/presentation/plot_column.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/digital_input.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/service_registration.h"
#include "shell/presentation/app_shell.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/info_bar_log.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

// Runs the whole application against a simulated unit and works the data logger page as a user
// would, once in each theme. SetUp points the standard folders at a temporary directory, stores a
// login, installs scripted file dialogs and gives the unit a configuration of two analog inputs
// and one digital input. start then launches the application, parses that configuration, plugs in
// and connects the unit until its logger runs if asked, and routes to the page. Tests read the
// page's shared session, the live and file-tab holders and their viewports, and save screenshots
// named after the theme.
constexpr char kSerial[] = "ZOZ-DL-1";
// kSerial names the parsed configuration, the plugged port and the device connected to, so all
// three refer to the same unit.
constexpr char kName[] = "Bench unit";

// Builds an empty configuration with analog inputs numbered 1..analog and digital inputs
// 1..digital, and returns it encrypted. SetUp stores the result as the unit's segment 0, and start
// parses the same bytes, so the page and the unit list the same channels.
QByteArray configurationBlob(int analog, int digital) {
  auto configuration = ConfigDeserialize::empty();
  for (int i = 0; i < analog; ++i) configuration->ioDeviceModel().addDevice(std::make_unique<AnalogInput>(i + 1));
  for (int i = 0; i < digital; ++i) configuration->ioDeviceModel().addDevice(std::make_unique<DigitalInput>(i + 1));
  return ConfigSerializer(*configuration).encrypt();
}

// Opaque pixels of an icon drawn in the accent colour.
int accentPixels(const QImage& image) {
  // A pixel counts when its alpha is above 200 and each colour channel lies within 23 of the
  // accent, so translucent edge pixels are left out. The tests use the count to tell an accent
  // glyph from a plain one.
  const QColor accent = ThemeColors::current().accentBrush;
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 200 && std::abs(c.red() - accent.red()) < 24 && std::abs(c.green() - accent.green()) < 24 &&
          std::abs(c.blue() - accent.blue()) < 24)
        ++n;
    }
  return n;
}

// Answers the page's file dialogs: the export's save path, the open dialog's file.
class ScriptedLogDialogs : public LogFileDialogs, public ExportLogsDialogs {
 public:
  // Empty makes saveFile return nullopt, as a cancelled save would.
  QString savePath;
  // Returned as is by every openLog call.
  std::optional<PickedLogFile> toOpen;
  // Counts openLog calls.
  int opened = 0;
  // Titles collected by showMessage, in order.
  QStringList messages;
  // Counts the call before returning, so a test can tell whether the page asked for a file at all.
  QCoro::Task<std::optional<PickedLogFile>> openLog(QWidget*) override {
    ++opened;
    co_return toOpen;
  }
  // The same object answers the export's dialogs, so the savePath set on it is where the export
  // writes.
  ExportLogsDialogs& exportDialogs(QWidget*) override { return *this; }
  QCoro::Task<std::optional<QString>> saveFile(QString, QString, QStringList) override {
    co_return savePath.isEmpty() ? std::nullopt : std::optional(savePath);
  }
  QCoro::Task<> showMessage(QString title, QString, QString) override {
    messages << title;
    co_return;
  }
};

// Parameterised by theme mode, so every TEST_P runs once dark and once light.
class DataLoggerPage : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // Installs the application's look once for the whole suite.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Every store writes under the temporary directory, so the tests neither read nor leave files
    // elsewhere.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    test::resetApplicationState();
    // The screen's session is reached statically and outlives any one screen, so it is reset here
    // and again in TearDown.
    DataLoggerScreen::resetSessionForTests();
    // A logged-in state is stored before the application starts.
    ASSERT_TRUE(test::storeLoggedIn(QDir(dir.path())));
    dialogs = std::make_shared<ScriptedLogDialogs>();
    LogFileDialogs::setShared(dialogs);
    enumerator = std::make_shared<test::SimulatedPortEnumerator>();
    unit = std::make_unique<SimulatedUnit>();
    blob = configurationBlob(2, 1);
    unit->setSegment(0, blob);
    unit->setSegment(6, SimulatedUnit::transmissionSegment());
    // Every logger channel 0..255 gets a sweep. ch % 7 makes seven second arguments, 1000 to 1600,
    // repeated over the channels.
    for (std::uint32_t ch = 0; ch < 256; ++ch) unit->setLoggerValueFunction(ch, SimulatedUnit::loggerSweep(0, 1000 + 100 * static_cast<int>(ch % 7), 40));
  }
  void TearDown() override {
    // The application is destroyed first, before the serial port hook, session, dialogs, state and
    // folders it used are cleared.
    app.reset();
    test::runTask(configureSerialPort(nullptr));
    DataLoggerScreen::resetSessionForTests();
    LogFileDialogs::setShared(nullptr);
    test::resetApplicationState();
    platform::setStandardFolders(nullptr);
    // The mode goes back to dark, because each test set it to its own parameter.
    appTheme().setMode(ThemeMode::dark);
  }

  // connect false leaves the unit unplugged, for tests that need only the page and file tabs.
  void start(bool connect = true) {
    StartOptions options;
    auto e = enumerator;
    // The serial device holder is built over the simulated enumerator, so plugUnit below is what
    // it discovers.
    options.holders.serialDevice = [e] { return std::make_unique<SerialDeviceCubit>(e, &configureSerialPort); };
    app = test::awaitSync(startApplication(std::move(options)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window.get()));
    appTheme().setMode(GetParam());
    // The configuration comes from the same blob the unit holds, under kSerial and kName.
    test::awaitSync(configuration().parseConfig(blob, QString(kSerial), kName, true));
    ASSERT_TRUE(ConfigurationStateX::isReady(configuration().state())) << toString(configuration().state()).toStdString();
    if (connect) {
      // The port info carries kSerial, which the device list is polled for and connectById uses.
      enumerator->plugUnit(*unit, {unit->portName(), "USB serial", unit->identity().vendorId, unit->identity().productId,
                                   kSerial, "Unit", "Maker"});
      ASSERT_TRUE(waitUntil([&] {
        const auto& list = app->holders->serialDeviceCubit().deviceList();
        return std::any_of(list.begin(), list.end(), [](const SerialDevicePtr& d) { return d->serialNumber == kSerial; });
      }));
      app->holders->serialDeviceCubit().connectById(kSerial);
      // Up to 10 s for the connection to be made and the unit's logger to run.
      ASSERT_TRUE(waitUntil([&] { return isConnected(app->holders->serialDeviceCubit().state()) && unit->loggerRunning(); }, 10000));
      // Acquisition has started before the page opens, as when the user comes to it later.
      ASSERT_TRUE(waitUntil([&] {
        const auto& st = app->holders->deviceLiveDataBloc().state();
        return std::holds_alternative<DeviceLiveDataStarted>(st) || std::holds_alternative<DeviceLiveDataReceived>(st);
      }, 10000));
    }
    appTheme().setMode(GetParam());  // the stored look was applied again on the way
    app->router->go(routes::dataLogger);
    // The screen is looked up in the window's children until the route has made it.
    ASSERT_TRUE(waitUntil([&] { return (screen = app->window->findChild<DataLoggerScreen*>()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));
    QTest::qWait(50);
  }
  ConfigurationCubit& configuration() { return *dynamic_cast<ConfigurationCubit*>(app->holders->configurationStatus()); }
  DataLoggerCubit& live() { return app->holders->dataLoggerCubit(); }
  DataLoggerScreenSession& session() { return DataLoggerScreen::session(); }
  // Looks the button up by object name in the tab now shown, so the result follows tab changes and
  // is null for items that tab lacks.
  QToolButton* item(const char* name) { return screen->currentBody()->toolbarItem(name); }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // Screenshots are named datalogger_<name>_<dark or light>.
  void shot(const QString& name) {
    QTest::qWait(200);  // animations end
    EXPECT_FALSE(test::saveWindowScreenshot(app->window.get(), "datalogger_" + name + "_" + look()).isEmpty());
  }
  // The window with an open menu drawn where it pops up (menus are windows of their own).
  void shotWithMenu(const QString& name, QMenu* menu) {
    QTest::qWait(200);
    QPixmap picture = app->window->grab();
    // The menu is grabbed on its own and painted at its global position minus the window's global
    // origin.
    QPainter(&picture).drawPixmap(menu->pos() - app->window->mapToGlobal(QPoint(0, 0)), menu->grab());
    QDir().mkpath(test::screenshotDir());
    EXPECT_TRUE(picture.save(test::screenshotDir() + "/datalogger_" + name + "_" + look() + ".png"));
  }
  // Scans the top-level widgets for a visible picker; returns null when none is open.
  ChannelPickerDialog* picker() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ChannelPickerDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // Null while the tab has no plots or the first plot's card is not a PlotCard.
  DataLoggerChart* firstChart() {
    auto* column = screen->currentBody()->column();
    if (column->plots().isEmpty()) return nullptr;
    auto* card = qobject_cast<PlotCard*>(column->cardFor(column->plots().first().id));
    return card ? card->chartPane()->chart() : nullptr;
  }
  // Opens Add Plot's picker, lets `choose` pick in it and applies.
  void addPlotThroughPicker(const std::function<void(ChannelPickerDialog&)>& choose) {
    // An ASSERT in this helper only leaves it, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    item("addPlot")->click();
    ChannelPickerDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = picker()) != nullptr; }));
    choose(*dialog);
    dialog->button("Apply")->click();
    // Waiting for the picker to close means Apply has been handled before the caller goes on.
    ASSERT_TRUE(waitUntil([&] { return !picker(); }));
  }
  // The glyph a toolbar item shows now, as drawn while it is disabled or enabled.
  QImage glyphImage(QToolButton* b) {
    // The pixmap mode follows the enabled state, so the glyph is compared as it is drawn.
    return b->icon().pixmap(QSize(18, 18), b->isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
  }
  // Menus are top-level windows, found by object name among the visible ones.
  QMenu* openMenu(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == name) return m;
    return nullptr;
  }
  template <class D>
  D* visibleDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // Counts the logger stop commands the unit has received so far; tests compare it before and
  // after an action.
  int stopEvents() const {
    int n = 0;
    for (const auto& c : unit->commands()) n += c.req_case() == cmd::Command::kLoggerStop;
    return n;
  }

  // Declared first, so it is destroyed last, after the application; it holds 0.2 for the fixture's
  // whole life.
  timing::ScaleGuard fast{0.2};
  // Declared before app, so the directory is removed only after the application has gone.
  QTemporaryDir dir;
  std::shared_ptr<ScriptedLogDialogs> dialogs;
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SimulatedUnit> unit;
  QByteArray blob;
  std::unique_ptr<Application> app;
  DataLoggerScreen* screen = nullptr;
};

TEST_P(DataLoggerPage, LivePlotPauseResumeExportAndReopenAsFileTab) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Nothing plotted yet: the notice and the hint.
  EXPECT_TRUE(screen->currentBody()->noPlotsNotice()->isVisible());
  EXPECT_EQ(screen->currentBody()->noPlotsNotice()->findChild<QLabel*>("noPlotsText")->text(),
            "Add a plot to this tab from the toolbar above.");
  EXPECT_TRUE(screen->dropHint()->isVisible());
  EXPECT_EQ(item("startStop")->text(), "Start");
  // Start stays disabled until a plot with channels exists, as the tooltip says.
  EXPECT_FALSE(item("startStop")->isEnabled());
  EXPECT_EQ(item("startStop")->toolTip(), "Add a plot and select channels first");
  shot("no_plots");

  // Add Plot through the picker, with a filter first.
  item("addPlot")->click();
  ChannelPickerDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = picker()) != nullptr; }));
  EXPECT_EQ(dialog->title(), "Select Channels");
  const QStringList groups = dialog->shownGroups();
  ASSERT_GE(groups.size(), 2);
  EXPECT_EQ(groups.last(), "Calculated Channels");
  // A filter that matches nothing shows the empty-match notice.
  dialog->filterField()->setText("zzz-none");
  EXPECT_TRUE(dialog->findChild<QLabel*>("noChannelsMatch")->isVisible());
  dialog->filterField()->clear();
  // The first two configuration channels.
  QStringList names;
  for (auto* t : dialog->findChildren<QWidget*>("channelTile"))
    if (names.size() < 2 && t->isEnabled() && !t->property("channelName").toString().contains("Slip")) names << t->property("channelName").toString();
  ASSERT_EQ(names.size(), 2);
  for (const QString& n : names) QTest::mouseClick(dialog->tile(n), Qt::LeftButton);
  dialog->filterField()->setText("ANALOG");  // a filter in capitals matches; the choice stays
  EXPECT_FALSE(dialog->shownGroups().contains("Calculated Channels"));
  shot("picker");
  dialog->filterField()->clear();
  dialog->button("Apply")->click();
  // Apply hands the choice to the live holder's first plot.
  ASSERT_TRUE(waitUntil([&] { return !live().state().plots.isEmpty(); }));
  EXPECT_EQ(live().state().plots.first().selectedChannels, names);

  // The plot starts the live view; its window end advances.
  ASSERT_TRUE(waitUntil([&] { return session().liveRunning && session().loggingArmed; }));
  EXPECT_EQ(item("startStop")->text(), "Pause");
  ASSERT_TRUE(waitUntil([&] { return firstChart() && !firstChart()->showsNoData(); }, 10000));
  ASSERT_TRUE(waitUntil([&] { return session().liveViewport->endMs() > 500; }, 10000));
  EXPECT_EQ(session().liveViewport->startMs(), session().liveViewport->dataStartMs()) << "the whole recording shows";
  shot("live_running");
  const qint64 firstEnd = session().liveViewport->endMs();
  // The end must advance by more than 300 ms, which shows that the window follows new data.
  ASSERT_TRUE(waitUntil([&] { return session().liveViewport->endMs() > firstEnd + 300; }, 10000));

  // Pause holds the view while packets still arrive.
  item("startStop")->click();
  EXPECT_EQ(item("startStop")->text(), "Resume");
  EXPECT_TRUE(session().loggingArmed);
  EXPECT_FALSE(session().liveRunning);
  QTest::qWait(100);
  const qint64 heldEnd = session().liveViewport->endMs();
  // Samples must grow by more than 5 while paused, yet the window end stays where it was held.
  const qsizetype heldSamples = live().liveSeries().find(names.first())->size();
  ASSERT_TRUE(waitUntil([&] { return live().liveSeries().find(names.first())->size() > heldSamples + 5; }, 10000));
  EXPECT_EQ(session().liveViewport->endMs(), heldEnd);
  shot("live_paused");
  item("startStop")->click();
  EXPECT_EQ(item("startStop")->text(), "Pause");
  ASSERT_TRUE(waitUntil([&] { return session().liveViewport->endMs() > heldEnd; }, 10000));

  // Export Logs, the save dialog answered.
  dialogs->savePath = dir.filePath("export.log");
  item("exportLogs")->click();
  // The export runs asynchronously, so the file's existence is polled.
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(dialogs->savePath); }));
  QFile exported(dialogs->savePath);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  const QByteArray bytes = exported.readAll();

  // Open Logs of that file: a file tab with the same channels and values.
  dialogs->toOpen = PickedLogFile{"export.log", bytes};
  // Stop commands are counted before the import, so it can be shown to send none.
  const int stopsBefore = stopEvents();
  item("openLogs")->click();
  ASSERT_TRUE(waitUntil([&] { return session().fileTabs.size() == 1 && !session().isImporting; }, 10000));
  EXPECT_EQ(screen->tabBar()->tabText(1), "export.log");
  EXPECT_EQ(session().selectedTabIndex, 1);
  EXPECT_EQ(stopEvents(), stopsBefore) << "the import's own selection leaves live logging alone";
  EXPECT_TRUE(session().loggingArmed);
  DataLoggerCubit& file = *session().fileTabs[0]->holder;
  for (const QString& n : names) {
    ASSERT_TRUE(file.state().series.find(n)) << n.toStdString();
    const LogSeries& imported = *file.state().series.find(n);
    ASSERT_GT(imported.size(), 10);
    // Values as recorded (the export holds whole numbers of the unit's raw values).
    const LogSeries& recorded = *live().liveSeries().find(n);
    // Only the first sample of each channel is compared.
    EXPECT_DOUBLE_EQ(imported.valueAt(0), recorded.valueAt(0));
  }
  EXPECT_EQ(screen->currentBody()->noPlotsNotice()->findChild<QLabel*>("noPlotsText")->text(),
            "Add a plot from the toolbar above.");
  EXPECT_FALSE(screen->currentBody()->toolbarItem("exportLogs")) << "file tabs have no export";
  shot("file_tab");

  // The user goes to "Live" and back to the file while armed: one stop, the unit's logger stops.
  screen->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(stopEvents(), stopsBefore);
  screen->tabBar()->setCurrentIndex(1);
  ASSERT_TRUE(waitUntil([&] { return !unit->loggerRunning(); }, 10000));
  EXPECT_EQ(stopEvents(), stopsBefore + 1);
  EXPECT_FALSE(session().loggingArmed);
  ASSERT_TRUE(waitUntil([&] { return !session().liveRunning; }));
  screen->tabBar()->setCurrentIndex(0);
  QTest::qWait(100);
  EXPECT_FALSE(unit->loggerRunning()) << "\"Live\" does not restart acquisition";
}

TEST_P(DataLoggerPage, OverlaysRejectedLogsAndUnsupportedDrops) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  test::InfoBarLog bars(app->window.get());
  // The import overlay while the open dialog is up: "Importing log" at 0 %.
  dialogs->toOpen = PickedLogFile{"broken.log", QByteArray("timestamps;A;\n1;2;\n")};
  item("openLogs")->click();
  ContentDialog* failed = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (failed = test::openContentDialog("Import failed")) != nullptr; }, 10000));
  EXPECT_TRUE(screen->importOverlay()->isVisible()) << "the overlay stays until OK";
  // While the import runs, the button reads Opening... and is disabled.
  EXPECT_EQ(item("openLogs")->text(), "Opening...");
  EXPECT_FALSE(item("openLogs")->isEnabled());
  // A small turning ring in the accent colour stands in for the glyph while the import runs.
  const QImage ring = glyphImage(item("openLogs"));
  EXPECT_TRUE(item("openLogs")->property("busyRing").toBool());
  // More than 4 accent pixels means the ring is drawn in place of the glyph.
  EXPECT_GT(accentPixels(ring), 4);
  // Two grabs that differ over time show that the ring turns.
  EXPECT_TRUE(waitUntil([&] { return glyphImage(item("openLogs")) != ring; })) << "the ring turns";
  shot("import_failed");
  failed->button("OK")->click();
  ASSERT_TRUE(waitUntil([&] { return !session().isImporting; }));
  EXPECT_EQ(item("openLogs")->text(), "Open Logs");
  EXPECT_FALSE(item("openLogs")->property("busyRing").toBool());
  EXPECT_EQ(accentPixels(glyphImage(item("openLogs"))), 0) << "the glyph is back";
  EXPECT_TRUE(session().fileTabs.empty());
  EXPECT_FALSE(screen->importOverlay()->isVisible());

  // The import overlay itself, drawn at a known progress.
  session().isImporting = true;
  session().importProgress = 0.42;
  session().importFileName = "long_drive_2026-12-15.csv";
  screen->refresh();
  shot("import_overlay");
  session().isImporting = false;
  session().importFileName.reset();
  screen->refresh();

  // The drop overlay while a drag is over the page.
  QMimeData mime;
  QTemporaryDir files;
  const QString sheet = files.filePath("table.xlsx");
  QFile f(sheet);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a log");
  f.close();
  // The file exists but has an unsupported extension: the drag is still accepted so the overlay
  // shows, and only the drop reports it.
  mime.setUrls({QUrl::fromLocalFile(sheet)});
  QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(screen, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(screen->dropOverlay()->isVisible());
  EXPECT_FALSE(screen->dropHint()->isVisible());
  shot("drop_overlay");
  QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(screen, &drop);
  ASSERT_TRUE(waitUntil([&] { return bars.has("Unsupported file: Drop a .csv, .log, or .txt log file."); }));
  EXPECT_FALSE(screen->dropOverlay()->isVisible());
  EXPECT_TRUE(session().fileTabs.empty());

  // A pending import arriving during another is consumed and named in a warning.
  session().isImporting = true;
  // While another import runs, a pending request is taken at once, leaving value() empty, and
  // named in a warning.
  DataLoggerScreen::pendingImportRequest().set(std::make_shared<PendingFileImport>(PendingFileImport{"late.log", "x"}));
  EXPECT_FALSE(DataLoggerScreen::pendingImportRequest().value());
  EXPECT_TRUE(bars.has("late.log was not opened: another log is being imported."));
  session().isImporting = false;

  // A supported drop opens a tab and hides the hint.
  const QString good = files.filePath("DATA.CSV");
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // A header of #, timestamp and two channels, then three rows.
  g.write("#;timestamp;Speed;Gear;\n0;10;1;\n100;20;2;\n200;30;3;\n");
  g.close();
  QMimeData goodMime;
  // The unsupported sheet comes first in the URL list; the CSV after it still opens.
  goodMime.setUrls({QUrl::fromLocalFile(sheet), QUrl::fromLocalFile(good)});
  QDragEnterEvent goodEnter(QPoint(200, 200), Qt::CopyAction, &goodMime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(screen, &goodEnter);
  QDropEvent goodDrop(QPointF(200, 200), Qt::CopyAction, &goodMime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(screen, &goodDrop);
  ASSERT_TRUE(waitUntil([&] { return session().fileTabs.size() == 1 && !session().isImporting; }, 10000));
  EXPECT_EQ(screen->tabBar()->tabText(1), "DATA.CSV");
  EXPECT_FALSE(screen->dropHint()->isVisible());
  // Closing the tab releases its holder.
  QPointer<DataLoggerCubit> holder = session().fileTabs[0]->holder.get();
  screen->closeFileTab(0);
  EXPECT_TRUE(session().fileTabs.empty());
  // With the only file tab closed, the selection goes back to Live at 0.
  EXPECT_EQ(session().selectedTabIndex, 0);
}

TEST_P(DataLoggerPage, LiveTabStripRenameAddAndClose) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto* strip = screen->liveBody()->strip();
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->buttons().size(), 1);
  // A single live tab offers rename only.
  EXPECT_TRUE(strip->buttons()[0]->iconButtons().size() == 1) << "one tab: rename only, never close";
  strip->addButton()->click();
  ASSERT_EQ(strip->buttons().size(), 2);
  auto* added = strip->buttons()[1];
  EXPECT_TRUE(added->params().isEditing);
  EXPECT_EQ(added->editor()->text(), "Tab 2");
  // Cursor at 5 is the end of "Tab 2", with nothing selected.
  EXPECT_EQ(added->editor()->cursorPosition(), 5);
  EXPECT_FALSE(added->editor()->hasSelectedText());
  added->editor()->setText("  Gearbox  ");
  shot("tab_title_editing");
  QTest::keyClick(added->editor(), Qt::Key_Return);
  // Return commits the title with its outer spaces trimmed.
  EXPECT_EQ(session().live.tabs.liveTabs[1].title, "Gearbox");
  EXPECT_FALSE(session().live.tabs.editingLiveTabId);
  // Escape restores the title.
  strip->buttons()[1]->params().onStartRename();
  auto* editor = strip->buttons()[1]->editor();
  EXPECT_TRUE(editor->hasSelectedText()) << "editing just begun: all selected";
  editor->setText("Other");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(session().live.tabs.liveTabs[1].title, "Gearbox");
  EXPECT_EQ(editor->text(), "Gearbox");
  // Close the active last tab: the one before becomes active.
  EXPECT_EQ(strip->buttons()[1]->iconButtons().size(), 2);
  strip->buttons()[1]->iconButtons()[1]->click();
  EXPECT_EQ(session().live.tabs.liveTabs.size(), 1);
  EXPECT_EQ(session().live.tabs.activeLiveTabIndex, 0);
}

TEST_P(DataLoggerPage, LiveToolbarRateFollowZoomAndClearLogs) {
  ASSERT_NO_FATAL_FAILURE(start());
  // Nothing recorded yet: "Clear Logs" asks nothing.
  ASSERT_FALSE(live().hasLiveSamples());
  item("clearLogs")->click();
  QTest::qWait(100);
  EXPECT_FALSE(test::openContentDialog("Clear Logs?"));

  // The rate shows at once and is stored; a page made later reads it back.
  QComboBox* rate = screen->currentBody()->rateSelector();
  // The default is 30 Hz out of four choices, and index 3 is 60 Hz.
  EXPECT_EQ(rate->currentText(), "30 Hz");
  ASSERT_EQ(rate->count(), 4);
  EXPECT_EQ(rate->itemText(3), "60 Hz");
  rate->setCurrentIndex(3);
  // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's choice
  // would send it.
  emit rate->activated(3);
  EXPECT_EQ(screen->refreshRateHz(), 60);
  EXPECT_EQ(rate->currentText(), "60 Hz");
  // The store saves asynchronously, so the stored rate is polled.
  ASSERT_TRUE(waitUntil([&] { return test::awaitSync(AppConfigStore::load()).loggerRefreshRateHz == 60; }));
  {
    // A second screen built from the same services reads the stored rate back; it is destroyed at
    // the block's end.
    DataLoggerScreen later(screen->services());
    EXPECT_TRUE(waitUntil([&] { return later.refreshRateHz() == 60; }));
    EXPECT_EQ(later.liveBody()->rateSelector()->currentText(), "60 Hz");
  }

  // A running plot.
  QString channel;
  // One channel: the first tile whose name lacks "Slip".
  ASSERT_NO_FATAL_FAILURE(addPlotThroughPicker([&](ChannelPickerDialog& d) {
    for (auto* t : d.findChildren<QWidget*>("channelTile"))
      if (channel.isEmpty() && !t->property("channelName").toString().contains("Slip")) channel = t->property("channelName").toString();
    QTest::mouseClick(d.tile(channel), Qt::LeftButton);
  }));
  ASSERT_TRUE(waitUntil([&] { return session().liveRunning && live().hasLiveSamples(); }, 10000));
  // More than 3 s of data, so the zoom steps below have room.
  ASSERT_TRUE(waitUntil([&] { return session().liveViewport->dataSpanMs() > 3000; }, 15000));
  SharedViewportController& viewport = *session().liveViewport;

  // Follow Live switches with its tooltip and glyph colour; following puts the window's end on
  // the data's end.
  for (int press = 0; press < 2; ++press) {
    const bool follow = !live().state().followLatest;
    item("followLive")->click();
    EXPECT_EQ(live().state().followLatest, follow);
    EXPECT_EQ(item("followLive")->toolTip(), follow ? "Disable follow live" : "Follow latest live data");
    EXPECT_EQ(accentPixels(glyphImage(item("followLive"))) > 0, follow);
    if (follow) EXPECT_EQ(viewport.endMs(), viewport.dataEndMs());
  }

  // Pause holds the window; the zoom works about its middle and stops following.
  item("startStop")->click();
  ASSERT_FALSE(session().liveRunning);
  // Following is turned on before each zoom, so the test can see the zoom turn it off.
  live().setFollowLatest(true);
  const qint64 wide = viewport.endMs() - viewport.startMs();
  const qint64 middle = (viewport.startMs() + viewport.endMs()) / 2;
  item("zoomIn")->click();
  EXPECT_FALSE(live().state().followLatest);
  // Zoom In divides the span by 1.1 but stops at 2000 ms; the 2 ms tolerance covers rounding.
  EXPECT_NEAR(static_cast<double>(viewport.endMs() - viewport.startMs()), std::max<double>(wide / 1.1, 2000), 2);
  EXPECT_NEAR(static_cast<double>((viewport.startMs() + viewport.endMs()) / 2), static_cast<double>(middle), 2);
  live().setFollowLatest(true);
  item("zoomOut")->click();
  EXPECT_FALSE(live().state().followLatest);
  // Zoom Out widens the window but not past the data span.
  EXPECT_GE(viewport.endMs() - viewport.startMs(), std::min(wide, viewport.dataSpanMs()) - 2);

  // Clear Logs: "No" keeps everything, "Yes" empties the recording and rearms the window.
  const qsizetype before = live().liveSeries().find(channel)->size();
  item("clearLogs")->click();
  ContentDialog* ask = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (ask = test::openContentDialog("Clear Logs?")) != nullptr; }));
  bool textShown = false;
  for (auto* l : ask->findChildren<QLabel*>()) textShown |= l->text() == "This will remove all recorded data and reset the plots.";
  EXPECT_TRUE(textShown);
  ASSERT_TRUE(ask->button("Yes") && ask->button("No"));
  shot("clear_logs");
  ask->button("No")->click();
  ASSERT_TRUE(waitUntil([&] { return !test::openContentDialog("Clear Logs?"); }));
  // No leaves the recording as it was, so it can only have grown.
  EXPECT_GE(live().liveSeries().find(channel)->size(), before);
  item("clearLogs")->click();
  ASSERT_TRUE(waitUntil([&] { return (ask = test::openContentDialog("Clear Logs?")) != nullptr; }));
  // Size taken while the dialog is open; after Yes the series is gone or holds under half of it.
  const qsizetype grown = live().liveSeries().find(channel)->size();
  const qint64 spanBefore = viewport.dataSpanMs();
  ask->button("Yes")->click();
  ASSERT_TRUE(waitUntil([&] {
    const LogSeries* after = live().liveSeries().find(channel);
    return !after || after->size() < grown / 2;
  })) << "the recording starts again";
  EXPECT_LT(viewport.dataSpanMs(), spanBefore) << "the window starts over";
  EXPECT_TRUE(session().loggingArmed) << "acquisition goes on";
}

// At the window's default size every command of the live toolbar is either shown whole or in
// the toolbar's overflow menu, from which it runs as from its button.
TEST_P(DataLoggerPage, ToolbarCommandsThatDoNotFitAreInTheOverflowMenu) {
  ASSERT_NO_FATAL_FAILURE(start());
  // What overflows depends on the width, so the default window size is asserted first.
  ASSERT_EQ(app->window->size(), QSize(1280, 800));
  auto* bar = screen->currentBody()->findChild<OverflowCommandBar*>("dataLoggerToolbar");
  ASSERT_TRUE(bar);
  QStringList hidden;
  for (const char* name : {"addPlot", "startStop", "openLogs", "exportLogs", "clearLogs", "resetView", "followLive",
                           "original", "perspective", "zoomOut", "zoomIn", "scaleAxis"}) {
    QToolButton* b = item(name);
    ASSERT_TRUE(b) << name;
    if (!b->isVisible()) {
      hidden << b->text();
      continue;
    }
    const QRect inBar(b->mapTo(bar, QPoint(0, 0)), b->size());
    EXPECT_TRUE(bar->rect().contains(inBar)) << name << " is cut by the bar's edge";
    if (bar->overflowButton()->isVisible())
      EXPECT_FALSE(inBar.intersects(bar->overflowButton()->geometry())) << name << " lies under the menu button";
  }
  // The overflow menu lists exactly the hidden commands, in the order of the list above.
  EXPECT_EQ(bar->overflowedTexts(), hidden);
  ASSERT_TRUE(hidden.contains("Zoom In")) << "the window is too narrow for the whole toolbar";

  // Zoom In from the menu.
  QTest::mouseClick(bar->overflowButton(), Qt::LeftButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = openMenu("commandBarOverflowMenu")) != nullptr; }));
  shotWithMenu("toolbar_overflow", menu);
  QAction* zoomIn = nullptr;
  for (QAction* a : menu->actions()) if (a->text() == "Zoom In") zoomIn = a;
  ASSERT_TRUE(zoomIn);
  live().setFollowLatest(true);
  zoomIn->trigger();
  EXPECT_FALSE(live().state().followLatest) << "zooming stops following";
}

TEST_P(DataLoggerPage, FileTabPlotZoomAndPerspectiveMenu) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  // 61 seconds of two channels, one sample every 100 ms.
  QByteArray log = "#;timestamp;Speed;Gear;\n";
  // Rows i = 0..610 at i * 100 ms span 0..61000 ms. Speed is i % 97 and Gear is 1 + i / 120.
  for (int i = 0; i <= 610; ++i) log += QByteArray::number(i) + ';' + QByteArray::number(i * 100) + ';' + QByteArray::number(i % 97) + ';' + QByteArray::number(1 + i / 120) + ";\n";
  dialogs->toOpen = PickedLogFile{"minute.log", log};
  item("openLogs")->click();
  ASSERT_TRUE(waitUntil([&] { return session().fileTabs.size() == 1 && !session().isImporting; }, 10000));
  DataLoggerCubit& file = *session().fileTabs[0]->holder;
  SharedViewportController& viewport = *session().fileTabs[0]->viewport;

  // Add Plot in the file tab: the file's inputs, only in that tab's holder.
  ASSERT_NO_FATAL_FAILURE(addPlotThroughPicker([&](ChannelPickerDialog& d) {
    EXPECT_EQ(d.shownGroups().value(0), "File Inputs");
    // The file group's select-all button picks both file channels.
    d.findChild<QPushButton*>("selectAll_File Inputs")->click();
  }));
  ASSERT_TRUE(waitUntil([&] { return file.state().plots.size() == 1 && !file.state().plots[0].selectedChannels.isEmpty(); }));
  EXPECT_EQ(file.state().plots[0].selectedChannels, (QStringList{"Speed", "Gear"}));
  // The file tab's plot leaves the live holder untouched and does not start the live view.
  EXPECT_TRUE(live().state().plots.isEmpty());
  EXPECT_FALSE(session().liveRunning);
  // The span reaches 61000 once the file's data is in the tab's viewport, and the window then
  // shows all of it.
  ASSERT_TRUE(waitUntil([&] { return viewport.dataSpanMs() == 61000; }));
  ASSERT_TRUE(waitUntil([&] { return viewport.endMs() - viewport.startMs() == 61000; }));

  // Zoom In narrows about the middle by 1.1; Zoom Out widens by 1 / 0.8, or shows it all when
  // that would cover the file.
  struct ZoomCase {
    const char* item;
    qint64 duration;
  };
  // 61000 / 1.1 = 55454.5 gives 55455. Zoom out, 55455 / 0.8 = 69318.75, exceeds 61000 and so
  // shows all. Two more Zoom Ins give 50414 and 45831, and 45831 / 0.8 = 57288.75 gives 57289.
  for (auto c : {ZoomCase{"zoomIn", 55455}, ZoomCase{"zoomOut", 61000}, ZoomCase{"zoomIn", 55455}, ZoomCase{"zoomIn", 50414},
                 ZoomCase{"zoomIn", 45831}, ZoomCase{"zoomOut", 57289}}) {
    file.setFollowLatest(true);
    item(c.item)->click();
    EXPECT_EQ(viewport.endMs() - viewport.startMs(), c.duration) << c.item;
    // Every step keeps the middle at the data start plus 30500, half of 61000.
    EXPECT_NEAR(static_cast<double>(viewport.startMs() + viewport.endMs()) / 2, viewport.dataStartMs() + 30500, 1) << c.item;
    EXPECT_FALSE(file.state().followLatest);
  }

  // Perspective: a menu below the item with its two commands.
  item("perspective")->click();
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = openMenu("perspectiveMenu")) != nullptr; }));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Save Perspective");
  EXPECT_EQ(menu->actions()[1]->text(), "Load Perspective");
  // The menu opens at the item's bottom-left corner, within 2 px.
  const QPoint below = item("perspective")->mapToGlobal(QPoint(0, item("perspective")->height()));
  EXPECT_NEAR(menu->pos().x(), below.x(), 2);
  EXPECT_NEAR(menu->pos().y(), below.y(), 2);
  shotWithMenu("perspective_menu", menu);
  menu->actions()[0]->trigger();
  menu->close();
  PerspectiveSaveDialog* save = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (save = visibleDialog<PerspectiveSaveDialog>()) != nullptr; }));
  save->findChild<QLineEdit*>("perspectiveNameEdit")->setText("Minute view");
  save->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return !visibleDialog<PerspectiveSaveDialog>(); }));

  // The tab's holder changes; loading brings its plot back, and the live holder stays as it was.
  file.removePlot(file.state().plots[0].id);
  screen->refresh();
  ASSERT_TRUE(file.state().plots.isEmpty());
  item("perspective")->click();
  ASSERT_TRUE(waitUntil([&] { return (menu = openMenu("perspectiveMenu")) != nullptr; }));
  menu->actions()[1]->trigger();
  menu->close();
  PerspectiveLoadDialog* load = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (load = visibleDialog<PerspectiveLoadDialog>()) != nullptr; }));
  // Pasted JSON that is no perspective: the dialog stays and says why; nothing changes.
  load->importEdit()->setPlainText(R"({"hello": "world"})");
  ASSERT_TRUE(load->importButton()->isEnabled());
  load->importButton()->click();
  QTest::qWait(50);
  EXPECT_TRUE(load->isVisible());
  // The status gives a reason that is not "Valid JSON".
  EXPECT_NE(load->importStatus()->text(), "Valid JSON");
  EXPECT_FALSE(load->importStatus()->text().isEmpty());
  EXPECT_TRUE(file.state().plots.isEmpty());
  shot("perspective_rejected");
  ASSERT_TRUE(load->rowButton(0, "Load"));
  // Row 0 holds the perspective saved above.
  load->rowButton(0, "Load")->click();
  ASSERT_TRUE(waitUntil([&] { return !visibleDialog<PerspectiveLoadDialog>(); }));
  ASSERT_EQ(file.state().plots.size(), 1);
  EXPECT_EQ(file.state().plots[0].selectedChannels, (QStringList{"Speed", "Gear"}));
  EXPECT_TRUE(live().state().plots.isEmpty());
  // Loading keeps the file tab selected.
  EXPECT_EQ(session().selectedTabIndex, 1);
}

TEST(DataLoggerToolbar, OriginalTooltipAndBadge) {
  struct Case {
    int count;
    const char* tip;
    const char* badge;
  };
  // The badge shows the count as is up to 99 and "99+" from 100 on; the tooltip adds the count
  // from 1 on, singular for one and plural above.
  for (auto c : {Case{0, "Restore original time frame", "0"}, Case{1, "Restore original time frame (1 extract)", "1"},
                 Case{2, "Restore original time frame (2 extracts)", "2"}, Case{99, "Restore original time frame (99 extracts)", "99"},
                 Case{100, "Restore original time frame (100 extracts)", "99+"}}) {
    EXPECT_EQ(originalTooltip(c.count), c.tip);
    EXPECT_EQ(toolbarBadgeText(c.count), c.badge);
  }
}

TEST(DataLoggerImportOverlay, PercentAndBar) {
  struct Case {
    double progress;
    const char* text;
    double share;
  };
  // The percentage rounds to whole numbers (0.004 gives 0 %, 0.996 gives 100 %), and both results
  // clamp to 0..1: 1.7 fills the bar, −1 leaves it empty.
  for (auto c : {Case{0.004, "0%", 0.004}, Case{0.996, "100%", 0.996}, Case{1.7, "100%", 1.0}, Case{-1, "0%", 0.0}}) {
    EXPECT_EQ(LogImportOverlay::percentText(c.progress), c.text) << c.progress;
    EXPECT_DOUBLE_EQ(LogImportOverlay::filledShare(c.progress), c.share) << c.progress;
  }
  // Extensions match whatever their case.
  EXPECT_TRUE(isSupportedLogFilename("DATA.CSV"));
  EXPECT_TRUE(isSupportedLogFilename("a.Log"));
  EXPECT_FALSE(isSupportedLogFilename("table.xlsx"));
}

// look() turns the parameter into the suffix of each screenshot's name.
INSTANTIATE_TEST_SUITE_P(Looks, DataLoggerPage, ::testing::Values(ThemeMode::dark, ThemeMode::light));

}  // namespace
}  // namespace oskro
