/*
 * Tests the perspective load, rename and save dialogs together with the PerspectiveStore they read
 * and write, and shoots them in both themes. The fixture roots the standard folders in a temporary
 * directory, resets the perspective and key-value stores, and replaces the wall clock with nowMs,
 * which save() advances by one second, so stored times are known. Each dialog call is wrapped by
 * track, which records completion and any exception text in a shared DialogRun. Tests then find
 * the visible dialog among the context widget's children, click its buttons, and poll until the
 * run is done.
 */
#include "components/dialogs/perspective_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "components/controls/multi_select_flyout.h"
#include "components/theme/app_style.h"
#include "core/base/timing.h"
#include "core/platform/standard_folders.h"
#include "core/storage/kv_store.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/theme_platform.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::awaitSync;
using test::waitUntil;

// How a dialog call ended.
struct DialogRun {
  bool done = false;
  // Set to the exception text when the call threw; stays empty when the call ended normally.
  std::optional<std::string> error;
};

// Awaits the dialog call and turns any std::exception into the run's error text instead of letting
// it escape. done is set after either outcome, which is what the tests poll for.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<DialogRun> run) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    run->error = e.what();
  }
  run->done = true;
}

// Keeps list order, so comparisons also check that the newest perspective comes first.
QStringList names(const QList<NamedPerspective>& list) {
  QStringList result;
  for (const auto& p : list) result.append(p.name);
  return result;
}

class PerspectiveDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Rooting the standard folders in the temporary directory puts the store's file under it, at
    // the path storeFile returns.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    PerspectiveStore::resetForTests();
    KvStore::reset();
    // The clock lambda reads nowMs on every call, so each later save() moves the time the store
    // sees.
    timing::setWallClock([this] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
    style.install();
    context.resize(900, 700);
    context.show();
  }
  void TearDown() override {
    // Deletes any dialogs still under the context, such as those left open by a failed assertion,
    // before the clock, the stores and the folders are reset.
    for (auto* dialog : context.findChildren<QDialog*>()) delete dialog;
    timing::setWallClock(nullptr);
    PerspectiveStore::resetForTests();
    KvStore::reset();
    platform::setStandardFolders(nullptr);
    appTheme().applyDefaults();
  }

  // The store's file under the rooted folders. Tests read it to compare bytes, or overwrite it
  // with broken JSON.
  QString storeFile() const { return dir.filePath("documents/Tarnwick/perspectives/perspectives.json"); }

  // Blocks until the store has saved, then moves the clock one second on. For example, the first
  // save is stamped 1'700'000'000'000 ms and the second 1'700'000'001'000 ms.
  void save(const QString& category, const QString& name, const QString& json) {
    awaitSync(PerspectiveStore::save(category, name, json));
    nowMs += 1000;
  }
  QList<NamedPerspective> stored(const QString& category = "dashboard") {
    return awaitSync(PerspectiveStore::loadAll(category));
  }

  // The one dialog of the kind that is shown now, or null.
  template <class D>
  D* shown() {
    // If several dialogs of the kind are visible, the last one in findChildren order is returned.
    D* found = nullptr;
    for (auto* d : context.findChildren<D*>())
      if (d->isVisible()) found = d;
    return found;
  }
  template <class D>
  D* waitFor() {
    // The lambda assigns d on each poll, so d stays null if the wait times out; callers assert on
    // the result.
    D* d = nullptr;
    waitUntil([&] { return (d = shown<D>()) != nullptr; });
    return d;
  }

  // Starts the import dialog for the category on the context widget. The test learns when the call
  // ends only through the returned run, and every JSON text handed to the caller is appended to
  // selected.
  std::shared_ptr<DialogRun> openLoad(PerspectiveEnum category = PerspectiveEnum::dashboard) {
    auto run = std::make_shared<DialogRun>();
    track(showImportPerspectiveDialog(QPointer<QWidget>(&context), category,
                                      [this](const QString& json) { selected.append(json); }),
          run);
    return run;
  }
  std::shared_ptr<DialogRun> openSave(const QString& json, PerspectiveEnum category = PerspectiveEnum::dashboard) {
    auto run = std::make_shared<DialogRun>();
    // Starts the export dialog with the given JSON on the context widget; as with openLoad, the
    // returned run is the only handle on the call.
    track(showExportPerspectiveDialog(QPointer<QWidget>(&context), category, json), run);
    return run;
  }

  QTemporaryDir dir;
  // Milliseconds since the epoch, read by the replaced wall clock; save() adds 1000 each time.
  qint64 nowMs = 1'700'000'000'000;
  // Declared after dir, so the theme guard and the style are built once the temporary directory
  // exists.
  test::ThemePlatformGuard platform;
  AppStyle style{appTheme()};
  // Parent of the dialogs opened by openLoad and openSave, so shown() and waitFor() find them
  // among its children.
  QWidget context;
  QStringList selected;
};

// A perspective saved in another category is not listed, so the dashboard list is empty. Pasted
// text with blank lines and spaces around it passes the JSON check and is handed over trimmed.
TEST_F(PerspectiveDialogsTest, EmptyCategoryOffersTheImportAndHandsOverTheTrimmedText) {
  save("datalogger", "Elsewhere", "{}");
  auto run = openLoad();
  auto* dialog = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Load Perspective");
  auto* empty = dialog->findChild<QLabel*>("perspectiveListEmpty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "No saved perspectives yet.");
  EXPECT_EQ(dialog->importEdit()->placeholderText(), "Paste perspective JSON here...");
  EXPECT_FALSE(dialog->importStatus()->isVisible()) << "no status line while the box is empty";
  EXPECT_FALSE(dialog->importButton()->isEnabled());
  ASSERT_NE(dialog->button("Close"), nullptr);
  // The dialog's maximum size is at most 640 by 540.
  EXPECT_GE(640, dialog->maximumWidth());
  EXPECT_GE(540, dialog->maximumHeight());

  dialog->importEdit()->setPlainText("\n\n  {\"layout\": [1, 2]}  \n\n");
  EXPECT_TRUE(dialog->importStatus()->isVisible());
  EXPECT_EQ(dialog->importStatus()->text(), "Valid JSON");
  ASSERT_TRUE(dialog->importButton()->isEnabled());
  dialog->importButton()->click();

  // Importing closes the dialog and ends the call without an error.
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_FALSE(run->error);
  EXPECT_EQ(selected, QStringList{"{\"layout\": [1, 2]}"});
  EXPECT_EQ(shown<PerspectiveLoadDialog>(), nullptr);
}

TEST_F(PerspectiveDialogsTest, PastedTextIsImportableOnlyWhenItIsJson) {
  struct Case {
    const char* text;
    bool statusShown;
    bool valid;
  };
  // Blank text hides the status line and disables import. Any other text shows "Valid JSON" or
  // "Invalid JSON". Any single JSON value counts as valid, including a bare number, a string, true
  // or null. Single quotes, an unclosed array or trailing text make it invalid.
  const Case cases[] = {
      {"", false, false},         {"  \n\t ", false, false}, {"42", true, true},
      {"true", true, true},       {"\"text\"", true, true},  {"[1, 2", true, false},
      {"{'a': 1}", true, false},  {"null", true, true},      {"{\"a\":1} trailing", true, false},
  };
  // Built directly, with no perspectives and no apply handler, to check only the paste box.
  PerspectiveLoadDialog dialog(PerspectiveEnum::dashboard, {}, nullptr, &context);
  dialog.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dialog.importEdit()->setPlainText(QString::fromUtf8(c.text));
    EXPECT_EQ(isImportableJson(QString::fromUtf8(c.text)), c.valid);
    EXPECT_EQ(dialog.importButton()->isEnabled(), c.valid);
    EXPECT_EQ(dialog.importStatus()->isVisible(), c.statusShown);
    if (c.statusShown) {
      EXPECT_EQ(dialog.importStatus()->text(), c.valid ? "Valid JSON" : "Invalid JSON");
      EXPECT_EQ(dialog.importStatus()->property("role").toString(), c.valid ? "success" : "error");
    }
  }
}

// Newer is saved 1000 ms after Older and listed at row 0. The last state is stored, but it gets no
// row 2.
TEST_F(PerspectiveDialogsTest, ListsNewestFirstAndLoadsTheChosenPerspective) {
  save("dashboard", "Older", "{\"v\":1}");
  save("dashboard", "Newer", "{\"v\":2}");
  awaitSync(PerspectiveStore::saveLastState("dashboard", "{\"last\":true}"));

  auto run = openLoad();
  auto* dialog = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>("perspectiveListEmpty"), nullptr);
  ASSERT_NE(dialog->rowButton(1, "Load"), nullptr);
  EXPECT_EQ(dialog->rowButton(2, "Load"), nullptr) << "the last state is not listed";
  for (const char* text : {"Rename", "Delete", "Load"}) EXPECT_NE(dialog->rowButton(0, text), nullptr) << text;
  // The Load button of a row is marked as the accent action.
  EXPECT_TRUE(dialog->rowButton(0, "Load")->property("accent").toBool());

  // Row 0 is Newer, saved at 1'700'000'001'000 ms. One of its labels shows that time in local time
  // to the millisecond.
  const QString newerSaved =
      "Saved " + QDateTime::fromMSecsSinceEpoch(1'700'000'001'000).toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
  bool found = false;
  for (auto* label : dialog->findChild<QWidget*>("perspectiveRow_0")->findChildren<QLabel*>())
    found = found || label->text() == newerSaved;
  EXPECT_TRUE(found) << qPrintable(newerSaved);
  // Each part is zero-padded; 89 ms shows as .089.
  EXPECT_EQ(perspectiveSavedText(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89))), "Saved 2026-03-04 05:06:07.089");

  // Row 1 is Older, so its JSON is handed over.
  dialog->rowButton(1, "Load")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_EQ(selected, QStringList{"{\"v\":1}"});
}

// The apply handler deletes the view that owns the dialog. The call must still finish without an
// error and deliver the JSON.
TEST_F(PerspectiveDialogsTest, ApplyingThatRemovesTheCallingViewEndsTheCallCleanly) {
  save("dashboard", "One", "{\"x\":1}");
  auto* view = new QWidget;
  view->show();
  auto run = std::make_shared<DialogRun>();
  QString applied;
  track(showImportPerspectiveDialog(QPointer<QWidget>(view), PerspectiveEnum::dashboard,
                                    [&](const QString& json) {
                                      applied = json;
                                      delete view;  // the caller rebuilds, dialog and all
                                    }),
        run);
  PerspectiveLoadDialog* dialog = nullptr;
  // The dialog is searched for under the view, not the context, because the call was made for the
  // view.
  ASSERT_TRUE(waitUntil([&] { return (dialog = view->findChild<PerspectiveLoadDialog*>()) && dialog->isVisible(); }));
  dialog->rowButton(0, "Load")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_FALSE(run->error);
  EXPECT_EQ(applied, "{\"x\":1}");
}

// Delete asks no question. The load dialog is replaced by a new one with the list read again, and
// the call keeps running until Close.
TEST_F(PerspectiveDialogsTest, DeleteRemovesWithoutAskingAndReopensWithAFreshList) {
  save("dashboard", "Keep", "{}");
  save("dashboard", "Drop", "{}");
  auto run = openLoad();
  auto* first = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(first, nullptr);
  // The QPointer turns null if the first dialog is deleted, so the wait tells the new dialog from
  // the old one either way.
  QPointer<PerspectiveLoadDialog> firstGuard(first);
  first->rowButton(0, "Delete")->click();

  ASSERT_TRUE(waitUntil([&] {
    auto* d = shown<PerspectiveLoadDialog>();
    return d && d != firstGuard.data();
  }));
  EXPECT_EQ(names(stored()), QStringList{"Keep"});
  auto* second = shown<PerspectiveLoadDialog>();
  EXPECT_NE(second->rowButton(0, "Load"), nullptr);
  EXPECT_EQ(second->rowButton(1, "Load"), nullptr);
  EXPECT_FALSE(run->done);

  second->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_TRUE(selected.isEmpty());
}

// After the dialog has read its list, the store file is overwritten with text that is not JSON, so
// the delete's store access fails. The dialog stays with its row still listed, and the call keeps
// running.
TEST_F(PerspectiveDialogsTest, AStoreFailureWhileDeletingLeavesTheDialogAsItWas) {
  save("dashboard", "Only", "{}");
  auto run = openLoad();
  auto* dialog = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(dialog, nullptr);
  QFile file(storeFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("{ not json");
  file.close();

  dialog->rowButton(0, "Delete")->click();
  // Steps run in call order: once this one has failed, the delete has too.
  EXPECT_THROW(awaitSync(PerspectiveStore::loadAll("dashboard")), StorageError);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown<PerspectiveLoadDialog>(), dialog);
  EXPECT_NE(dialog->rowButton(0, "Load"), nullptr);
  EXPECT_FALSE(run->done);
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
}

// The store file holds broken JSON before any call. The load call and the save call both end with
// an error, and no dialog appears.
TEST_F(PerspectiveDialogsTest, AnUnreadableStoreFailsTheCallBeforeAnyDialog) {
  QDir().mkpath(QFileInfo(storeFile()).absolutePath());
  QFile file(storeFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[oops");
  file.close();

  auto load = openLoad();
  ASSERT_TRUE(waitUntil([&] { return load->done; }));
  EXPECT_TRUE(load->error);
  auto save = openSave("{}");
  ASSERT_TRUE(waitUntil([&] { return save->done; }));
  EXPECT_TRUE(save->error);
  QCoreApplication::processEvents();
  EXPECT_EQ(shown<QDialog>(), nullptr);

  // Without a calling view nothing opens either.
  auto gone = std::make_shared<DialogRun>();
  // Passes a null QPointer as the calling view, and no apply handler.
  track(showImportPerspectiveDialog(QPointer<QWidget>(), PerspectiveEnum::dashboard, nullptr), gone);
  EXPECT_EQ(shown<QDialog>(), nullptr);
}

// Beta is newer, so it is at row 0 and Alpha is at row 1. The rename dialog opens filled with the
// current name.
TEST_F(PerspectiveDialogsTest, RenameMovesThePerspectiveAndReopensTheList) {
  save("mapTune", "Alpha", "{\"a\":1}");
  save("mapTune", "Beta", "{\"b\":2}");
  auto run = openLoad(PerspectiveEnum::mapTune);
  auto* load = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(load, nullptr);
  QPointer<PerspectiveLoadDialog> loadGuard(load);

  // Cancel closes only the rename dialog.
  load->rowButton(1, "Rename")->click();
  auto* rename = waitFor<PerspectiveRenameDialog>();
  ASSERT_NE(rename, nullptr);
  EXPECT_EQ(rename->title(), "Rename Perspective");
  EXPECT_EQ(rename->nameEdit()->text(), "Alpha");
  EXPECT_TRUE(rename->button("Rename")->property("accent").toBool());
  rename->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return shown<PerspectiveRenameDialog>() == nullptr; }));
  EXPECT_EQ(shown<PerspectiveLoadDialog>(), loadGuard.data());

  // Renaming to a taken name replaces that perspective without a question; the moved
  // one keeps its time.
  load->rowButton(1, "Rename")->click();
  rename = waitFor<PerspectiveRenameDialog>();
  ASSERT_NE(rename, nullptr);
  // The entered text is trimmed to Beta before it is compared with the existing names.
  rename->nameEdit()->setText("  Beta  ");
  rename->button("Rename")->click();
  ASSERT_TRUE(waitUntil([&] {
    auto* d = shown<PerspectiveLoadDialog>();
    return d && d != loadGuard.data() && !shown<PerspectiveRenameDialog>();
  }));
  auto list = stored("mapTune");
  ASSERT_EQ(names(list), QStringList{"Beta"});
  EXPECT_EQ(list[0].json, "{\"a\":1}");
  // Alpha was saved first, at 1'700'000'000'000 ms, and the renamed entry keeps that time.
  EXPECT_EQ(list[0].savedAt.toMSecsSinceEpoch(), 1'700'000'000'000);
  EXPECT_FALSE(run->done);
  shown<PerspectiveLoadDialog>()->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
}

// Renaming to the trimmed current name, or to blanks, leaves the store file byte for byte
// unchanged. Each attempt still closes the load dialog and opens a new one.
TEST_F(PerspectiveDialogsTest, RenameToTheSameNameOrToBlanksChangesNothingButReopens) {
  save("dashboard", "Same", "{}");
  // Snapshot of the store file after the single save, or empty bytes if it cannot be opened.
  const QByteArray before = [&] {
    QFile f(storeFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  auto run = openLoad();
  for (const char* entered : {"  Same ", "   "}) {
    SCOPED_TRACE(entered);
    auto* load = waitFor<PerspectiveLoadDialog>();
    ASSERT_NE(load, nullptr);
    QPointer<PerspectiveLoadDialog> guard(load);
    load->rowButton(0, "Rename")->click();
    auto* rename = waitFor<PerspectiveRenameDialog>();
    ASSERT_NE(rename, nullptr);
    rename->nameEdit()->setText(entered);
    rename->button("Rename")->click();
    ASSERT_TRUE(waitUntil([&] {
      auto* d = shown<PerspectiveLoadDialog>();
      return d && d != guard.data() && !shown<PerspectiveRenameDialog>();
    }));
  }
  EXPECT_EQ(names(stored()), QStringList{"Same"});
  QFile f(storeFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  shown<PerspectiveLoadDialog>()->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
}

// The save dialog previews the caller's JSON read-only in a 560-by-200 box. It offers existing
// names through a flyout whose empty choice is not marked selected at first.
TEST_F(PerspectiveDialogsTest, SaveDialogFillsTheNameFromTheFlyoutAndStoresTheCallersJson) {
  save("canDumpSignals", "First", "{}");
  save("canDumpSignals", "Second", "{}");
  const QString json = "{\n  \"signals\": [\"rpm\", \"tps\"]\n}";
  auto run = openSave(json, PerspectiveEnum::canDumpSignals);
  auto* dialog = waitFor<PerspectiveSaveDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Save Perspective");
  EXPECT_EQ(dialog->nameEdit()->placeholderText(), "Perspective name");
  EXPECT_TRUE(dialog->preview()->isReadOnly());
  EXPECT_EQ(dialog->preview()->toPlainText(), json);
  EXPECT_EQ(dialog->findChild<QWidget*>("perspectivePreviewBox")->size(), QSize(560, 200));
  auto* flyout = dialog->flyout();
  EXPECT_EQ(flyout->buttonText(), "Select existing perspective (optional)");
  EXPECT_EQ(flyout->filterEdit()->placeholderText(), "Filter...");
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(0), Qt::DisplayRole).toString(), "Not selected");
  EXPECT_FALSE(flyout->model()->data(flyout->model()->index(0), FlyoutListModel::SelectedRole).toBool())
      << "the selection holds the stand-in for no name, so it is not empty";

  // Items in the order read: newest first.
  flyout->open();
  auto* model = flyout->model();
  ASSERT_EQ(model->data(model->index(2), Qt::DisplayRole).toString(), "Second");
  // Emits clicked on the list view directly for row 3. The rows are the empty choice, the
  // separator, Second and First, so this picks First; the flyout closes and the name edit takes
  // the name.
  flyout->listView()->clicked(model->index(3));
  EXPECT_FALSE(flyout->isOpen());
  EXPECT_EQ(dialog->nameEdit()->text(), "First");
  flyout->open();
  // Picking the empty choice clears the name edit and marks that row as selected.
  flyout->listView()->clicked(model->index(0));
  EXPECT_EQ(dialog->nameEdit()->text(), "");
  EXPECT_EQ(flyout->buttonText(), "Not selected");
  EXPECT_TRUE(model->data(model->index(0), FlyoutListModel::SelectedRole).toBool());

  // A blank name does nothing.
  dialog->nameEdit()->setText("   ");
  dialog->button("Save")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(shown<PerspectiveSaveDialog>(), dialog);

  // A name that differs only in letter case is a new perspective, stored without asking.
  dialog->preview()->setPlainText("edited");  // what is saved is the caller's JSON regardless
  dialog->nameEdit()->setText(" first ");
  dialog->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_EQ(shown<ContentDialog>(), nullptr);
  const auto list = stored("canDumpSignals");
  // The new name goes to the top, so "first" comes before Second and First.
  ASSERT_EQ(names(list), (QStringList{"first", "Second", "First"}));
  EXPECT_EQ(list[0].json, json);
}

// Saving under an existing name asks first in a separate ContentDialog. Cancel or a reject keeps
// the save dialog open with its name, and the stored JSON is unchanged. Overwrite stores the new
// JSON.
TEST_F(PerspectiveDialogsTest, OverwriteAsksFirstAndDecliningKeepsTheDialogOpen) {
  save("datalogger", "Main", "{\"old\":1}");
  save("datalogger", "Other", "{}");
  auto run = openSave("{\"new\":2}", PerspectiveEnum::datalogger);
  auto* dialog = waitFor<PerspectiveSaveDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->nameEdit()->setText("Main");
  dialog->button("Save")->click();

  ContentDialog* confirm = nullptr;
  // The save dialog is itself found as a ContentDialog, so the question is the visible one that is
  // not the save dialog.
  ASSERT_TRUE(waitUntil([&] { return (confirm = shown<ContentDialog>()) && confirm != dialog; }));
  EXPECT_EQ(confirm->title(), "Overwrite Existing Perspective?");
  auto* message = confirm->findChild<QLabel*>("overwriteMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "A perspective named \"Main\" already exists.\nDo you want to overwrite it?");
  EXPECT_TRUE(confirm->button("Overwrite")->property("accent").toBool());
  confirm->button("Cancel")->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->nameEdit()->text(), "Main");
  // Main is older than Other, so it sits at row 1.
  EXPECT_EQ(stored("datalogger")[1].json, "{\"old\":1}");

  // Closing the question any other way also declines.
  dialog->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return (confirm = shown<ContentDialog>()) && confirm != dialog; }));
  confirm->reject();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());

  dialog->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return (confirm = shown<ContentDialog>()) && confirm != dialog; }));
  confirm->button("Overwrite")->click();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  const auto list = stored("datalogger");
  ASSERT_EQ(names(list), (QStringList{"Main", "Other"})) << "the replaced perspective moves to the top";
  EXPECT_EQ(list[0].json, "{\"new\":2}");
}

// Screenshots of the dialogs in both looks.
class PerspectiveDialogScreenshots : public PerspectiveDialogsTest,
                                     public ::testing::WithParamInterface<ThemeMode> {
 protected:
  // Lets the dialog settle (scroll bars follow their ranges a turn later) and writes it.
  static void shoot(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveScreenshot(widget, name).isEmpty()) << qPrintable(name);
  }
};

// Saves three perspectives, one with a name too long for its row. It then shoots the load dialog
// with valid and with invalid pasted text, the rename dialog, an empty category, the save dialog,
// its opened name flyout and the overwrite question.
TEST_P(PerspectiveDialogScreenshots, Dialogs) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  save("dashboard", "Workshop layout", "{}");
  save("dashboard", "Road test with logger and a very long name that does not fit the row", "{}");
  save("dashboard", "Dyno", "{}");

  auto load = openLoad();
  auto* dialog = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->importEdit()->setPlainText("{\"layout\": \"pasted\"}");
  shoot(dialog, "perspective_load_" + look);
  dialog->importEdit()->setPlainText("{\"layout\": ");
  shoot(dialog, "perspective_load_invalid_" + look);
  dialog->rowButton(0, "Rename")->click();
  auto* rename = waitFor<PerspectiveRenameDialog>();
  ASSERT_NE(rename, nullptr);
  shoot(rename, "perspective_rename_" + look);
  // Rename is cancelled before Close, so the load call can end.
  rename->button("Cancel")->click();
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return load->done; }));

  auto empty = openLoad(PerspectiveEnum::datalogger);
  dialog = waitFor<PerspectiveLoadDialog>();
  ASSERT_NE(dialog, nullptr);
  shoot(dialog, "perspective_load_empty_" + look);
  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return empty->done; }));

  auto saveRun = openSave("{\n  \"version\": 1,\n  \"panels\": [\"live\", \"logger\"]\n}");
  auto* saveDialog = waitFor<PerspectiveSaveDialog>();
  ASSERT_NE(saveDialog, nullptr);
  shoot(saveDialog, "perspective_save_" + look);
  saveDialog->flyout()->open();
  shoot(saveDialog->flyout()->flyout(), "perspective_save_names_" + look);
  saveDialog->flyout()->close();
  saveDialog->nameEdit()->setText("Dyno");
  saveDialog->button("Save")->click();
  ContentDialog* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = shown<ContentDialog>()) && confirm != saveDialog; }));
  shoot(confirm, "perspective_overwrite_" + look);
  // Declining the question, then cancelling the save dialog, ends the save call without storing
  // anything.
  confirm->button("Cancel")->click();
  saveDialog->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return saveRun->done; }));
}

// The name generator gives the two instances Dark and Light suffixes instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Looks, PerspectiveDialogScreenshots, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "Dark" : "Light"; });

TEST_F(PerspectiveDialogsTest, AnUnusableDocumentKeepsTheDialogOpenWithItsReason) {
  // The caller rejects the document by throwing: the dialog stays and says why; a usable one closes it.
  QStringList applied;
  PerspectiveLoadDialog dialog(
      PerspectiveEnum::datalogger, {},
      [&](const QString& json) {
        if (!json.contains("plots")) throw std::runtime_error("Perspective has no plots.");
        applied << json;
      },
      &context);
  dialog.show();
  dialog.importEdit()->setPlainText("{\"layout\": 1}");
  dialog.importButton()->click();
  EXPECT_TRUE(dialog.isVisible());
  // While the handler's exception text is shown as the error status, the outcome stays closed.
  EXPECT_EQ(dialog.outcome(), PerspectiveLoadDialog::Outcome::closed);
  EXPECT_EQ(dialog.importStatus()->text(), "Perspective has no plots.");
  EXPECT_EQ(dialog.importStatus()->property("role").toString(), "error");
  EXPECT_TRUE(applied.isEmpty());
  dialog.importEdit()->setPlainText("{\"plots\": []}");
  dialog.importButton()->click();
  EXPECT_EQ(applied, QStringList{"{\"plots\": []}"});
  // Only an import the handler accepts sets the outcome to selected and hides the dialog.
  EXPECT_EQ(dialog.outcome(), PerspectiveLoadDialog::Outcome::selected);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace oskro
