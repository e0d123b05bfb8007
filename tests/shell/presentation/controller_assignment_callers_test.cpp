// The controller assignment check from each place that asks it, in the real window with a unit
// connected: the home screen's "Save As", the title bar's "Write" and the save of pending map
// changes. Choosing a finding stops the operation and opens the controller page at that
// parameter.

#include <QToolButton>

#include "components/controls/action_tile_button.h"
#include "features/controller_settings/presentation/controller_page.h"
#include "features/controllers/domain/controller_assignment_validator.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "features/expert_mode/presentation/expert_support.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "features/map_tuning/presentation/map_tuning_screen.h"
#include "features/map_tuning/presentation/tuner_page.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/kinds/pwm_output.h"
#include "shell/presentation/home_screen.h"

namespace oskro {
namespace {

using test::waitUntil;

// The first parameter of a kind that holds an output device, in the tree's order.
ControllerParameters* firstOutputParameter(ControllerParameters* node) {
  if (node->parameterType() == ParameterKind::outputDevice) return node;
  for (const auto& child : node->children())
    if (ControllerParameters* found = firstOutputParameter(child.get())) return found;
  return nullptr;
}

InvalidControllerAssignmentsDialog* shownCheck() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<InvalidControllerAssignmentsDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class AssignmentCheckCallers : public test::ExpertWindow {
 protected:
  // Loads the configuration, connects the unit and points one controller output parameter
  // to an output that is then deleted, as the I/O settings leave it.
  void prepare() {
    connectWithLoaded(controllerBlob());
    if (HasFatalFailure()) return;
    auto config = loaded();
    ASSERT_FALSE(config->controllerFactory().controllers().empty());
    ControllerParameters* parameter =
        firstOutputParameter(config->controllerFactory().controllers().front()->parameters());
    ASSERT_TRUE(parameter) << "the shipped controller has an output parameter";
    auto* output = config->ioDeviceModel().addDevice(std::make_unique<PWMOutput>());
    output->setItemName(QStringLiteral("Deleted valve"));
    parameter->setValue(DeviceRef(output));
    gone = config->ioDeviceModel().removeDevice(output);
    const auto findings = invalidControllerAssignments(*config);
    ASSERT_EQ(findings.size(), 1);
    expected = controllerAssignmentLocation(findings.front());
  }

  // Clicks the one finding of the shown check; then the controller page must be open at it,
  // and nothing may have been written to the unit.
  void chooseTheFindingAndExpectTheControllerPage() {
    InvalidControllerAssignmentsDialog* check = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (check = shownCheck()) != nullptr; }));
    ASSERT_EQ(check->rows().size(), 1);
    QTest::mouseClick(check->rows().front(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->router->location().full() == expected; })) << expected.toStdString();
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<ControllerPage*>(home()->child()) != nullptr; }));
    EXPECT_FALSE(shownCheck());
    EXPECT_EQ(commands(cmd::Command::kWriteConfiguration), 0);
    EXPECT_EQ(commands(cmd::Command::kReset), 0);
  }

  std::unique_ptr<IODevice> gone;
  QString expected;
};

TEST_P(AssignmentCheckCallers, SaveAnywayOnTheHomeScreen) {
  prepare();
  if (HasFatalFailure()) return;
  auto* screen = open<HomeScreen>(routes::home);
  ASSERT_TRUE(screen);
  ActionTileButton* saveAs = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (saveAs = screen->toolbarTile("Save As")) && saveAs->isTileEnabled(); }));
  QTest::mouseClick(saveAs, Qt::LeftButton);
  chooseTheFindingAndExpectTheControllerPage();
}

TEST_P(AssignmentCheckCallers, WriteAnywayBeforeWritingTheConfiguration) {
  prepare();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app->context.actions.writeConfiguration);
  app->context.actions.writeConfiguration();
  chooseTheFindingAndExpectTheControllerPage();
}

TEST_P(AssignmentCheckCallers, WriteAnywayWhenSavingPendingMapChanges) {
  prepare();
  if (HasFatalFailure()) return;
  auto* screen = open<MapTuningScreen>(routes::mapTuning);
  ASSERT_TRUE(screen);
  auto* map = screen->loadedMaps().front();
  app->holders->mapTuningCubit().openMapAsTab(*map, map->meta().mapId);
  TunerPage* page = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<TunerPage*>()) != nullptr && page->isVisible(); }));
  page->setXLabel(0, QString::number(map->data().xValues.value(0) + 1));
  QToolButton* save = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (save = screen->findChild<QToolButton*>("savePending")) != nullptr; }));
  QTest::mouseClick(save, Qt::LeftButton);
  chooseTheFindingAndExpectTheControllerPage();
}

INSTANTIATE_TEST_SUITE_P(Looks, AssignmentCheckCallers, ::testing::Values(ThemeMode::dark));

}  // namespace
}  // namespace oskro
