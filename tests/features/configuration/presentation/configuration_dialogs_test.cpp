/*
 * Drives each configuration dialog against a simulated unit behind a real serial data source, and
 * checks the dialog's title, message and buttons, the commands the unit received, the cubit's
 * emitted states and the backup files on disk. The fixture roots the standard folders in a
 * temporary directory, registers the data source's repository as the locator singleton and shows a
 * context widget that parents every dialog. Each dialog coroutine is started by track, which fills
 * a shared DialogRun. The test then finds the dialog by object name, presses a button or Escape,
 * and polls for done. A parameterised suite repeats the dialogs as screenshots in dark and light
 * themes.
 */
#include "features/configuration/presentation/configuration_dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "components/theme/app_style.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "model/config/config_deserialize.h"
#include "support/screenshot.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;

// The unit segment that holds the configuration image the dialogs read and write; SetUp seeds it,
// and tests overwrite it before a download.
constexpr std::uint32_t kConfigSegment = 0;

// How a dialog call ended.
template <class T>
struct DialogRun {
  // Set only after the tracked coroutine has returned, so tests poll this rather than value.
  bool done = false;
  // Empty until the dialog finishes; for dialogs that return no value it becomes true on
  // completion, so only done carries information there.
  std::optional<T> value;
};

// The dialog task is awaited here and never by the test body; shared ownership keeps the record
// alive for both the detached coroutine frame and the polling test.
template <class T>
QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<DialogRun<T>> run) {
  run->value = co_await std::move(task);
  run->done = true;
}

// Overload for dialogs that return no value; it records true unconditionally, so a DialogRun<bool>
// works for every dialog in these tests.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<DialogRun<bool>> run) {
  co_await std::move(task);
  run->value = true;
  run->done = true;
}

// Members are constructed in declaration order and destroyed in reverse, so context and its
// dialogs go first and the timing scale is held for the fixture's whole life.
class ConfigurationDialogsTest : public ::testing::Test {
 protected:
  // Order matters: the folders must point into the temporary directory before anything stores a
  // backup, the port must be open before the data source wraps it, and listening starts before the
  // repository is registered for the cubit to use.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Backups then land under dir, which is where backups() looks.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
    // The old image is replaced by each download test before the dialog reads it, so a read that
    // returned these bytes would fail the comparison.
    unit.setSegment(kConfigSegment, QByteArray("old configuration image"));
    // Every state the cubit emits is appended in order; tests compare whole sequences or clear the
    // vector first.
    QObject::connect(&cubit, &DeviceConfigurationCubit::stateChanged,
                     [this](const DeviceConfigurationState& s) { states.push_back(s); });
    style.install();
    context.resize(900, 700);
    // The context must be visible, or dialogs parented to it never report isVisible and dialog()
    // would time out.
    context.show();
  }
  void TearDown() override {
    // Deletes dialogs a test left open so they cannot outlive the cubit and the data source
    // disposed below.
    for (auto* dialog : context.findChildren<QDialog*>()) delete dialog;
    // The repository is unregistered before the source is disposed, so nothing looks up a
    // repository whose source is already gone.
    locator().unregister<DeviceRepository>();
    test::runTask(source->dispose());
    platform::setStandardFolders(nullptr);
    appTheme().applyDefaults();
  }

  // The visible dialog of that name, waited for.
  ContentDialog* dialog(const QString& name) {
    // Polls until a visible ContentDialog with that object name exists; if several are visible the
    // last one found wins, and a timeout yields nullptr, which callers guard with ASSERT_NE.
    ContentDialog* found = nullptr;
    waitUntil([&] {
      for (auto* d : context.findChildren<ContentDialog*>(name))
        if (d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }
  bool anyDialogShown() {
    // Pending events run first so a dialog whose showing was queued is counted.
    QCoreApplication::processEvents();
    for (auto* d : context.findChildren<ContentDialog*>())
      if (d->isVisible()) return true;
    return false;
  }
  static QString message(ContentDialog* d) {
    // A dialog without a message label yields an empty string rather than a null dereference.
    auto* label = d->findChild<QLabel*>("dialogMessage");
    return label ? label->text() : QString();
  }
  static QStringList buttons(ContentDialog* d) {
    QStringList texts;
    // "&&" is unescaped so "Erase & Reboot" compares as written, and accent buttons get a trailing
    // "*", so a default Download button reads "Download*"; the order is the order of findChildren.
    for (auto* b : d->findChildren<QPushButton*>()) texts << QString(b->text()).replace("&&", "&") + (b->property("accent").toBool() ? "*" : "");
    return texts;
  }
  // Escape is expected to end a dialog the same way as its Cancel button.
  static void escape(ContentDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }

  // The unit keeps every command it has received, so looped cases subtract a count taken before
  // each case.
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }
  // config is shared, so fields a test sets on it, such as skippedElements, show up in every later
  // loaded().
  ConfigurationState loaded() const { return ConfigurationLoaded{config, "Config"}; }
  // Only files are listed, so the count is the number of backup copies stored.
  QStringList backups() const {
    return QDir(dir.filePath("documents/Tarnwick/configBackup")).entryList(QDir::Files);
  }

  timing::ScaleGuard fast{0.02};
  QTemporaryDir dir;
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  DeviceConfigurationCubit cubit;
  std::vector<DeviceConfigurationState> states;
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
  AppStyle style{appTheme()};
  QWidget context;
};

TEST_F(ConfigurationDialogsTest, DownloadAsksReadsKeepsABackupAndThenPublishes) {
  // Escape: no result, nothing read.
  auto declined = std::make_shared<DialogRun<bool>>();
  track(dialogForDownloadFirmwareFromDevice(ConfigurationInitial{}, &context, &cubit), declined);
  // First run: Escape must end the dialog with false before anything is sent to the unit.
  auto* d = dialog("downloadConfigDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Donwload config?");
  EXPECT_EQ(message(d), "Do you want to download configuration?");
  EXPECT_EQ(buttons(d), (QStringList{"Cancel", "Download*"}));
  escape(d);
  ASSERT_TRUE(waitUntil([&] { return declined->done; }));
  EXPECT_FALSE(*declined->value);
  EXPECT_TRUE(unit.commands().empty());

  // "Download": the confirmation runs first, then the read; the backup copy is stored before
  // the bytes are published.
  const QByteArray image = QByteArray("a configuration image of some length");
  unit.setSegment(kConfigSegment, image);
  bool confirmed = false;
  QStringList backupsWhenPublished;
  // The snapshot is taken at the moment the bytes are published, which proves the backup was
  // written before and not after.
  QObject::connect(&cubit, &DeviceConfigurationCubit::stateChanged, &context, [&](const DeviceConfigurationState& s) {
    if (std::holds_alternative<DeviceConfigurationLoaded>(s)) backupsWhenPublished = backups();
  });
  auto accepted = std::make_shared<DialogRun<bool>>();
  // The callback checks that no command has reached the unit yet, which shows the confirmation
  // runs before the read starts.
  track(dialogForDownloadFirmwareFromDevice(ConfigurationInitial{}, &context, &cubit, [&] {
          confirmed = true;
          EXPECT_TRUE(unit.commands().empty());
        }),
        accepted);
  d = dialog("downloadConfigDialog");
  ASSERT_NE(d, nullptr);
  d->button("Download")->click();
  ASSERT_TRUE(waitUntil([&] { return accepted->done; }));
  EXPECT_TRUE(*accepted->value);
  EXPECT_TRUE(confirmed);
  // Exactly two states: loading, then loaded with the segment's bytes unchanged.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{DeviceConfigurationLoading{"Downloading configuration..."},
                                                           DeviceConfigurationLoaded{image}}));
  // One file at publish time, holding the same bytes that were read.
  ASSERT_EQ(backupsWhenPublished.size(), 1);
  QFile copy(dir.filePath("documents/Tarnwick/configBackup/" + backupsWhenPublished[0]));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), image);

  // An empty segment: loaded and the warning, no backup copy, still true.
  unit.setSegment(kConfigSegment, QByteArray(15, '\xff'));
  // Cleared so indices count from this run; only the third state, the warning, is checked.
  states.clear();
  auto empty = std::make_shared<DialogRun<bool>>();
  track(dialogForDownloadFirmwareFromDevice(ConfigurationInitial{}, &context, &cubit), empty);
  d = dialog("downloadConfigDialog");
  ASSERT_NE(d, nullptr);
  d->button("Download")->click();
  ASSERT_TRUE(waitUntil([&] { return empty->done; }));
  EXPECT_TRUE(*empty->value);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[2], DeviceConfigurationState(DeviceConfigurationShowNotification{
                           NotificationType::warning, "Exception: Device configuration is empty and cleaned!"}));
  // Still the one copy from the earlier run: an empty read adds no backup.
  EXPECT_EQ(backups().size(), 1);
}

// Each case sets refusal, presses a button or Escape, then checks how many erase and reset
// commands were added; a refused erase is still sent once but must not be followed by a reset.
TEST_F(ConfigurationDialogsTest, EraseAndRebootRestartsOnlyAfterASuccessfulErase) {
  struct Case {
    const char* press;  // nullptr: Escape
    bool refuse;
    int erases;
    int resets;
  };
  const Case cases[] = {
      {"Cancel", false, 0, 0},
      {nullptr, false, 0, 0},
      {"Erase", false, 1, 0},
      {"Erase & Reboot", false, 1, 1},
      {"Erase & Reboot", true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press ? c.press : "Escape");
    const auto erasesBefore = count(cmd::Command::kEraseConfiguration);
    const auto resetsBefore = count(cmd::Command::kReset);
    // Set on every iteration, so a refusal from an earlier case never carries into the next.
    unit.refuseErases(c.refuse ? 1 : 0);
    auto run = std::make_shared<DialogRun<bool>>();
    track(confirmEraseDialog(loaded(), &context, &cubit), run);
    auto* d = dialog("eraseConfigDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), "Erase Configuration");
    EXPECT_EQ(message(d), "This action will erase the configuration from device.\nAre you sure you want to continue?");
    EXPECT_EQ(buttons(d), (QStringList{"Erase*", "Erase & Reboot*", "Cancel"}));
    if (c.press)
      d->button(c.press)->click();
    else
      escape(d);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    // Lets any command queued after the dialog ended reach the unit before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(count(cmd::Command::kEraseConfiguration) - erasesBefore, c.erases);
    // Waits until the expected resets have arrived; with zero expected it returns at once, and the
    // exact check below then catches any extra reset.
    ASSERT_TRUE(waitUntil([&] { return count(cmd::Command::kReset) - resetsBefore >= c.resets; }));
    EXPECT_EQ(count(cmd::Command::kReset) - resetsBefore, c.resets);
  }
}

// Without a loaded configuration the task completes during track itself, so done is already true
// and no dialog is shown.
TEST_F(ConfigurationDialogsTest, WriteWithoutAConfigurationOpensNothing) {
  auto run = std::make_shared<DialogRun<bool>>();
  track(confirmWriteDialog(ConfigurationInitial{}, &context, &cubit, nullptr), run);
  EXPECT_TRUE(run->done);
  EXPECT_FALSE(anyDialogShown());
}

// Same table as the erase test; in the last row the unit refuses every write, so ten write
// commands are counted and no reset follows.
TEST_F(ConfigurationDialogsTest, WriteAsksAndWriteAndRebootRestartsOnlyAfterASuccessfulWrite) {
  struct Case {
    const char* press;  // nullptr: Escape
    bool refuseAll;
    int writes;
    int resets;
  };
  const Case cases[] = {
      {"Cancel", false, 0, 0},
      {nullptr, false, 0, 0},
      {"Write Only", false, 1, 0},
      {"Write & Reboot", false, 1, 1},
      {"Write & Reboot", true, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press ? c.press : "Escape");
    const auto writesBefore = count(cmd::Command::kWriteConfiguration);
    const auto resetsBefore = count(cmd::Command::kReset);
    // 10 refusals in the last row and 0 otherwise, set on every iteration.
    unit.refuseWrites(c.refuseAll ? 10 : 0);
    auto run = std::make_shared<DialogRun<bool>>();
    track(confirmWriteDialog(loaded(), &context, &cubit, nullptr), run);
    auto* d = dialog("writeConfigDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), "Write Configuration");
    EXPECT_EQ(message(d), "Do you want to write configuration?\nChoose whether to reboot after writing.");
    EXPECT_EQ(buttons(d), (QStringList{"Write Only*", "Write & Reboot*", "Cancel"}));
    if (c.press)
      d->button(c.press)->click();
    else
      escape(d);
    // A longer timeout because the refused row waits through all of its write attempts.
    ASSERT_TRUE(waitUntil([&] { return run->done; }, 10000));
    EXPECT_EQ(count(cmd::Command::kWriteConfiguration) - writesBefore, c.writes);
    ASSERT_TRUE(waitUntil([&] { return count(cmd::Command::kReset) - resetsBefore >= c.resets; }));
    EXPECT_EQ(count(cmd::Command::kReset) - resetsBefore, c.resets);
  }
  // The last row fails, so the final state recorded is the write failure.
  EXPECT_TRUE(std::holds_alternative<DeviceConfigurationWriteFailed>(states.back()));
}

TEST_F(ConfigurationDialogsTest, AConfigurationReadWithProblemsIsWrittenOnlyWhenTheUserAgrees) {
  // Both problems are set on the shared config, so confirmWriteDialog asks about them before the
  // usual write question.
  config->skippedElements = QStringList{"input 3: cannot be decoded", "map 7: cannot be decoded"};
  config->checksumMismatch = true;

  auto declined = std::make_shared<DialogRun<bool>>();
  track(confirmWriteDialog(loaded(), &context, &cubit, nullptr), declined);
  auto* d = dialog("readProblemsDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Configuration read with problems");
  // Each skipped element becomes a "- " line, and the checksum mismatch adds its own line after
  // them.
  EXPECT_TRUE(message(d).contains("- input 3: cannot be decoded\n- map 7: cannot be decoded\n"
                                  "- its checksum did not match its content"))
      << message(d).toStdString();
  EXPECT_EQ(buttons(d), (QStringList{"Cancel", "Write Anyway*"}));
  d->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return declined->done; }));
  // Declining the problems dialog ends the flow: no write question appears and nothing is sent.
  EXPECT_FALSE(anyDialogShown()) << "no write question after declining";
  EXPECT_TRUE(unit.commands().empty());

  auto accepted = std::make_shared<DialogRun<bool>>();
  track(confirmWriteDialog(loaded(), &context, &cubit, nullptr), accepted);
  d = dialog("readProblemsDialog");
  ASSERT_NE(d, nullptr);
  d->button("Write Anyway")->click();
  // Agreeing leads on to the normal write question, where Cancel still sends nothing.
  d = dialog("writeConfigDialog");
  ASSERT_NE(d, nullptr);
  d->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return accepted->done; }));
  EXPECT_TRUE(unit.commands().empty());
}

TEST_F(ConfigurationDialogsTest, WriteFailureTellsWhenTheUnitWasErasedAndRetryWritesTheSameBytes) {
  const QByteArray image("the image that failed to go in");
  // The third field decides whether the erased notice appears: true here and false in the second
  // run below.
  DeviceConfigurationWriteFailed failed{config, "Exception: Error occuried during write configuration", true, image};

  auto closed = std::make_shared<DialogRun<bool>>();
  track(showWriteConfigurationFailedDialog(&context, &cubit, failed), closed);
  auto* d = dialog("writeFailedDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Could not write config to device");
  EXPECT_EQ(message(d), "Exception: Error occuried during write configuration");
  auto* notice = d->findChild<QLabel*>("configurationErasedNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().contains("the device now has no configuration"));
  EXPECT_EQ(buttons(d), (QStringList{"Close", "Retry*"}));
  d->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return closed->done; }));
  // Closing the dialog sends no command.
  EXPECT_TRUE(unit.commands().empty());

  // Nothing was erased: no notice.
  auto other = std::make_shared<DialogRun<bool>>();
  track(showWriteConfigurationFailedDialog(&context, &cubit, {config, "Exception: Error occuried during erase configuration", false, image}), other);
  d = dialog("writeFailedDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->findChild<QLabel*>("configurationErasedNotice"), nullptr);
  escape(d);
  ASSERT_TRUE(waitUntil([&] { return other->done; }));

  auto retried = std::make_shared<DialogRun<bool>>();
  track(showWriteConfigurationFailedDialog(&context, &cubit, failed), retried);
  d = dialog("writeFailedDialog");
  ASSERT_NE(d, nullptr);
  d->button("Retry")->click();
  ASSERT_TRUE(waitUntil([&] { return retried->done; }));
  // Waits for both the return to Initial and exactly one write since the fixture started, then
  // checks the unit now holds the same bytes.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<DeviceConfigurationInitial>(cubit.state()) &&
                                     count(cmd::Command::kWriteConfiguration) == 1; }));
  EXPECT_EQ(unit.segment(kConfigSegment), image);
}

TEST_F(ConfigurationDialogsTest, BackupAndRestoreHostsTheScreen) {
  auto run = std::make_shared<DialogRun<bool>>();
  track(dialogFoBackupRestoreDevice(loaded(), &context, &cubit), run);
  auto* d = dialog("backupRestoreDialog");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Device Backup & Restore");
  EXPECT_NE(d->findChild<DeviceBackupRestoreScreen*>(), nullptr);
  // Only the last footer button is checked; the hosted screen adds buttons of its own.
  EXPECT_EQ(buttons(d).last(), "Close*") << "one footer button beside the screen's own";
  EXPECT_GE(d->width(), 450);
  EXPECT_LE(d->width(), 650);
  EXPECT_LE(d->height(), 630);
  d->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  // No state at all was emitted, so closing never started a read.
  EXPECT_TRUE(states.empty()) << "closing without a result reads nothing";
}

// Screenshots of the four dialogs and the write failure, in both looks.
class ConfigurationDialogScreenshots : public ConfigurationDialogsTest,
                                       public ::testing::WithParamInterface<ThemeMode> {};

// For each dialog: open it, wait for it, let layout settle, save a screenshot named
// config_<name>_<look>, reject it and wait for the task to end.
TEST_P(ConfigurationDialogScreenshots, Dialogs) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  // One skipped element makes confirmWriteDialog open the problems dialog; it is cleared before
  // the plain write question is shot.
  config->skippedElements = QStringList{"input 3: cannot be decoded"};
  const auto shoot = [&](const QString& name, const std::function<QCoro::Task<>()>& open) {
    auto run = std::make_shared<DialogRun<bool>>();
    track(open(), run);
    auto* d = dialog(name);
    ASSERT_NE(d, nullptr) << name.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveScreenshot(d, "config_" + name + "_" + look).isEmpty());
    // Rejecting ends the dialog the same way Escape does.
    d->reject();
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
  };
  shoot("downloadConfigDialog", [&]() -> QCoro::Task<> {
    // This dialog returns a value, so it is wrapped in a coroutine to fit the Task<> signature the
    // helper takes.
    co_await dialogForDownloadFirmwareFromDevice(loaded(), &context, &cubit);
  });
  shoot("backupRestoreDialog", [&] { return dialogFoBackupRestoreDevice(loaded(), &context, &cubit); });
  shoot("eraseConfigDialog", [&] { return confirmEraseDialog(loaded(), &context, &cubit); });
  shoot("readProblemsDialog", [&] { return confirmWriteDialog(loaded(), &context, &cubit, nullptr); });
  config->skippedElements.clear();
  shoot("writeConfigDialog", [&] { return confirmWriteDialog(loaded(), &context, &cubit, nullptr); });
  shoot("writeFailedDialog", [&] {
    return showWriteConfigurationFailedDialog(
        &context, &cubit, {config, "Exception: Error occuried during write configuration", true, "x"});
  });
}

// Runs the screenshot test once with the dark theme and once with the light one.
INSTANTIATE_TEST_SUITE_P(Looks, ConfigurationDialogScreenshots, ::testing::Values(ThemeMode::dark, ThemeMode::light));

}  // namespace
}  // namespace oskro
