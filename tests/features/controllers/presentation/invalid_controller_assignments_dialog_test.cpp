/*
 * Tests the coroutine that looks for controller parameters assigned to deleted devices and, when
 * there are any, shows a dialog asking whether to go on. showInvalidControllerAssignmentsDialog
 * returns a task of bool. `track` awaits it and records the outcome in a shared DialogRun, so a
 * test can poll for the result instead of awaiting it. Configuration builds one controller with a
 * kept input, a kept output and `deleted` outputs pointing at removed devices, so the number of
 * findings equals `deleted`. The fixture provides a visible parent widget that dialogs are created
 * under and a router used when a row is chosen; TearDown deletes leftover dialogs and restores the
 * theme.
 */
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "components/theme/app_style.h"
#include "core/routing/app_routes.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/pwm_output.h"
#include "core/preferences/app_theme.h"
#include "support/screenshot.h"
#include "support/theme_platform.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

struct DialogRun {
  bool done = false;
  bool result = false;
};

// Parameters are copied into the coroutine frame, so the shared DialogRun stays alive until the
// awaited task ends, even after open() has returned. If the task finishes without suspending, done
// is already set when track returns.
QCoro::Task<> track(QCoro::Task<bool> task, std::shared_ptr<DialogRun> run) {
  // The result is stored before done is set, so a test that sees done also sees the final answer.
  run->result = co_await std::move(task);
  run->done = true;
}

// A configuration with one controller: an input parameter on a kept input, an output
// parameter on a kept output, and `deleted` output parameters on outputs that were
// deleted from the model (kept alive, as after a delete in the I/O settings).
struct Configuration {
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
  std::vector<std::unique_ptr<IODevice>> gone;

  explicit Configuration(int deleted) {
    auto& model = config->ioDeviceModel();
    auto* input = model.addDevice(std::make_unique<AnalogInput>(1));
    auto* kept = model.addDevice(std::make_unique<PWMOutput>());
    // Fields are Speed (child 0), Main (child 1), then "Solenoid k" at child 1 + k; for example,
    // Solenoid 3 is child 4.
    QByteArray fields = R"({"name": "Shift schedule", "fields": [{"name": "Speed", "type": "input"},
        {"name": "Main", "type": "output"})";
    for (int i = 0; i < deleted; ++i)
      fields += QStringLiteral(R"(, {"name": "Solenoid %1", "type": "output"})").arg(i + 1).toUtf8();
    fields += "]}";
    auto controller = std::make_shared<JsonController>(model, config->autoConnect(), 1, false);
    controller->loadDefinitionText(fields);
    auto* root = controller->parameters();
    root->child(0)->setValue(DeviceRef(input));
    root->child(1)->setValue(DeviceRef(kept));
    for (int i = 0; i < deleted; ++i) {
      auto* output = model.addDevice(std::make_unique<PWMOutput>());
      // The first deleted output gets a long name, which the truncation test relies on; output i
      // gets "Valve i+1", so row k reads "Solenoid k … Valve k" for k of 2 or more.
      output->setItemName(i == 0 ? QStringLiteral("Line pressure solenoid on the valve body, rear connector, pin 14")
                                 : QStringLiteral("Valve %1").arg(i + 1));
      // `gone` keeps each removed output alive while its reference stays set on the parameter.
      gone.push_back(model.removeDevice(output));
      root->child(2 + i)->setValue(DeviceRef(output));
    }
    config->controllerFactory().controllers().push_back(controller);
  }
};

class InvalidAssignmentsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The style is installed and the parent shown before any dialog opens; shown() only returns
    // dialogs that are visible.
    style.install();
    context.resize(900, 700);
    context.show();
  }
  void TearDown() override {
    // Dialogs left from a case are deleted so the next test starts without children under the
    // parent; the theme is reset because the screenshot test changes its mode.
    for (auto* dialog : context.findChildren<QDialog*>()) delete dialog;
    appTheme().applyDefaults();
  }

  // The confirm label defaults to "Write Anyway"; tests that check the button text pass their own
  // label.
  std::shared_ptr<DialogRun> open(const Configuration& configuration, const QString& confirm = "Write Anyway") {
    auto run = std::make_shared<DialogRun>();
    track(showInvalidControllerAssignmentsDialog(QPointer<QWidget>(&context), configuration.config, confirm,
                                                 QPointer<Router>(&router)),
          run);
    return run;
  }
  InvalidControllerAssignmentsDialog* shown() {
    // Closed dialogs that are still children are skipped, because only a visible one counts.
    for (auto* d : context.findChildren<InvalidControllerAssignmentsDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }

  test::ThemePlatformGuard platform;
  AppStyle style{appTheme()};
  QWidget context;
  // The router's path stays "/" unless a row is chosen, which the cases in
  // OnlyTheConfirmButtonGoesOn check.
  Router router{routes::mainWindowRoutes(), [](const RouterLocation&) { return std::nullopt; }};
};

// With no findings, the task finishes true at once and no dialog is made. This also holds for an
// empty configuration with a null router.
TEST_F(InvalidAssignmentsDialogTest, NothingToReportAnswersAtOnceWithoutADialog) {
  Configuration configuration(0);
  auto run = open(configuration);
  EXPECT_TRUE(run->done);
  EXPECT_TRUE(run->result);
  auto empty = std::make_shared<DialogRun>();
  track(showInvalidControllerAssignmentsDialog(&context, ConfigDeserialize::empty(), "Save Anyway", nullptr), empty);
  EXPECT_TRUE(empty->done && empty->result);
  EXPECT_TRUE(context.findChildren<QDialog*>().isEmpty());
}

TEST_F(InvalidAssignmentsDialogTest, TextAndRowsFollowTheNumberOfFindings) {
  struct Case {
    int findings;
    const char* message;
    int rows;
    const char* more;  // nullptr: no extra line
  };
  // The message follows the count with singular or plural wording. At most 12 rows are shown, and
  // a "+N more" line covers the rest: for example, 30 findings give 12 rows and "+18 more".
  const Case cases[] = {
      {1, "1 controller input/output parameter is assigned to deleted I/O.", 1, nullptr},
      {2, "2 controller input/output parameters are assigned to deleted I/O.", 2, nullptr},
      {12, "12 controller input/output parameters are assigned to deleted I/O.", 12, nullptr},
      {13, "13 controller input/output parameters are assigned to deleted I/O.", 12, "+1 more"},
      {30, "30 controller input/output parameters are assigned to deleted I/O.", 12, "+18 more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.findings);
    Configuration configuration(c.findings);
    auto run = open(configuration, "Save Anyway");
    auto* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(run->done);
    EXPECT_EQ(dialog->title(), "Invalid controller assignments");
    EXPECT_EQ(dialog->message()->text(), c.message);
    ASSERT_EQ(dialog->rows().size(), c.rows);
    // With one finding, the only row carries the long device name; otherwise the last row is
    // Solenoid 12 / Valve 12 when the rows are capped, or Solenoid n / Valve n for n findings.
    EXPECT_EQ(dialog->rows().back()->text(),
              c.findings == 1
                  ? QStringLiteral("Shift schedule / Solenoid 1 -> Controller Output: "
                                   "Line pressure solenoid on the valve body, rear connector, pin 14")
                  : QStringLiteral("Shift schedule / Solenoid %1 -> Controller Output: Valve %1").arg(c.rows));
    if (c.more) {
      ASSERT_NE(dialog->moreLine(), nullptr);
      EXPECT_EQ(dialog->moreLine()->text(), c.more);
    } else {
      EXPECT_EQ(dialog->moreLine(), nullptr);
    }
    // Size limits: the dialog is at most 620 wide and its list at most 260 high, whatever the
    // count.
    EXPECT_LE(dialog->width(), 620);
    EXPECT_LE(dialog->list()->height(), 260);
    EXPECT_EQ(dialog->confirmButton()->text(), "Save Anyway");
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    dialog->cancelButton()->click();
    // The answer may arrive through the event loop rather than during click(), so the test waits
    // for it.
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->result);
  }
}

TEST_F(InvalidAssignmentsDialogTest, OnlyTheConfirmButtonGoesOn) {
  Configuration configuration(2);
  struct Case {
    const char* how;
    std::function<void(InvalidControllerAssignmentsDialog*)> end;
    bool result;
  };
  // Of these endings, only confirm gives true. Closing, Escape and deleting the dialog all count
  // as cancel, and none of them navigates.
  const Case cases[] = {
      {"confirm", [](auto* d) { d->confirmButton()->click(); }, true},
      {"cancel", [](auto* d) { d->cancelButton()->click(); }, false},
      {"escape", [](auto* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
      {"closed", [](auto* d) { d->close(); }, false},
      {"destroyed", [](auto* d) { delete d; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto run = open(configuration);
    auto* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    c.end(dialog);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_EQ(run->result, c.result);
    EXPECT_EQ(router.location().path, "/") << "no navigation";
    // The dialog has to be gone in every case, including when it is closed or hidden rather than
    // deleted.
    EXPECT_TRUE(waitUntil([&] { return context.findChildren<QDialog*>().isEmpty(); })) << "the dialog is disposed of";
  }
}

TEST_F(InvalidAssignmentsDialogTest, ChoosingAFindingStopsAndOpensItsParameter) {
  Configuration configuration(3);
  auto run = open(configuration);
  auto* dialog = shown();
  ASSERT_NE(dialog, nullptr);
  // rows[2] is the third finding, Solenoid 3 at child 4 (Speed 0, Main 1, Solenoids 2 to 4), so
  // its location ends in param=4.
  auto* row = dialog->rows()[2];
  // The click is only sent once the row is visible, so it lands on the row.
  ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  // Choosing a row stops the write: the task answers false and the router moves to the parameter.
  EXPECT_FALSE(run->result);
  EXPECT_EQ(router.location().full(), "/device/controllers?controller=0&param=4");
  EXPECT_EQ(router.matchedRoute(), routes::controllers);
}

TEST_F(InvalidAssignmentsDialogTest, LongLinesAreCutAndTheListScrolls) {
  Configuration configuration(13);
  auto run = open(configuration);
  auto* dialog = shown();
  ASSERT_NE(dialog, nullptr);
  // Events are processed once before the elided text is read.
  QCoreApplication::processEvents();
  auto* first = dialog->rows()[0];
  // rows[0] carries the long device name and is cut with the ellipsis character; rows[1] is short
  // and shows in full.
  EXPECT_TRUE(first->visibleText().endsWith(QChar(0x2026))) << first->visibleText().toStdString();
  EXPECT_EQ(first->toolTip(), first->text()) << "the whole line stays available";
  EXPECT_EQ(dialog->rows()[1]->visibleText(), dialog->rows()[1]->text());
  // The 12 rows plus the "+1 more" line exceed the list's capped height, so the list has to
  // scroll.
  EXPECT_GT(dialog->list()->verticalScrollBar()->maximum(), 0) << "12 rows and the extra line are taller than the list";
  EXPECT_LE(dialog->list()->height(), 260);
  dialog->reject();
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
}

class InvalidAssignmentsDialogScreenshots : public InvalidAssignmentsDialogTest,
                                            public ::testing::WithParamInterface<ThemeMode> {};

TEST_P(InvalidAssignmentsDialogScreenshots, Dialog) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  // Each mode gets one picture without the extra line (3 findings) and one with it (13), named by
  // count and look.
  for (int findings : {3, 13}) {
    Configuration configuration(findings);
    auto run = open(configuration);
    auto* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(
        test::saveScreenshot(dialog, QStringLiteral("invalid_controller_assignments_%1_%2").arg(findings).arg(look))
            .isEmpty());
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
  }
}

// Runs the screenshot test once per theme mode, and the test names end in Dark or Light.
INSTANTIATE_TEST_SUITE_P(Looks, InvalidAssignmentsDialogScreenshots,
                         ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace oskro
