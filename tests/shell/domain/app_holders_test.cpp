/*
 * Tests AppHolders, the object that makes the shell's long-lived cubits and blocs on demand. Each
 * accessor makes its holder at first use, after any holder it depends on, and emits created with
 * the type name. Later calls return the same object. When AppHolders is destroyed, its holders are
 * destroyed in the reverse order of their making. The Factories passed in decide whether a
 * configuration holder exists, and the transmission setup is only offered when one does. One test
 * builds a shipped database under a temporary root, so the transmission setup has real device
 * types to follow.
 */
#include "shell/domain/app_holders.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/map_tuning/domain/map_tuning_cubit.h"
#include "model/config/config_deserialize.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "support/reference_db.h"
#include "support/task_result.h"
#include "support/wait_until.h"

#include <QDir>
#include <QTemporaryDir>

namespace oskro {
namespace {

// Holders are made at first use, after the holders they are made with, and closed in the
// reverse order of their making.
TEST(AppHolders, MadeAtFirstUseAfterTheirDependenciesAndClosedInReverse) {
  AppHolders::Factories none;  // no discovery and no configuration holder in this test
  QStringList events;
  {
    AppHolders holders(none);
    // The connection is made after construction, and the list stays empty, so the constructor
    // itself makes no holders.
    QObject::connect(&holders, &AppHolders::created, [&](const QString& name) { events << "made " + name; });
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(holders.hasDeviceLiveDataBloc());

    DeviceLiveDataBloc& bloc = holders.deviceLiveDataBloc();
    // Asking for the bloc first makes the alert cubit it depends on, and the bloc comes after it.
    EXPECT_EQ(events, (QStringList{"made LiveDataAlertCubit", "made DeviceLiveDataBloc"}));
    EXPECT_EQ(&holders.deviceLiveDataBloc(), &bloc);  // made once
    EXPECT_EQ(&holders.liveDataAlertCubit(), &holders.liveDataAlertCubit());
    DeviceConfigurationCubit& transfer = holders.deviceConfigurationCubit();
    // Three events in all, so the configuration cubit adds only its own creation and reuses what
    // already exists.
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(holders.configurationStatus(), nullptr);  // none provided: nothing counts as loaded

    // The destroyed hooks write into events, which is declared outside the scope so it still
    // exists when the holders are closed.
    QObject::connect(&holders.liveDataAlertCubit(), &QObject::destroyed, [&] { events << "closed LiveDataAlertCubit"; });
    QObject::connect(&bloc, &QObject::destroyed, [&] { events << "closed DeviceLiveDataBloc"; });
    QObject::connect(&transfer, &QObject::destroyed, [&] { events << "closed DeviceConfigurationCubit"; });
    // Cleared so that only the closing order is compared after the scope ends.
    events.clear();
  }
  EXPECT_EQ(events, (QStringList{"closed DeviceConfigurationCubit", "closed DeviceLiveDataBloc",
                                 "closed LiveDataAlertCubit"}));
}

// The transmission setup is made with the configuration holder, initialised at once, and
// follows every configuration loaded there.
TEST(AppHolders, TransmissionSetupFollowsTheConfigurationHolder) {
  QTemporaryDir root;
  // The folders and the shipped database path are static settings, and they are reset at the end
  // of the test so other tests do not see them.
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  QDir().mkpath(root.filePath("shipped"));
  ASSERT_TRUE(test::buildShippedDatabase(root.filePath("shipped/data.db")));
  DatabaseHelper::setShippedDatabasePath(root.filePath("shipped/data.db"));
  {
    AppHolders::Factories none;
    AppHolders without(none);
    EXPECT_EQ(without.transmissionConfigCubit(), nullptr) << "no configuration holder, no transmission setup";
  }
  {
    AppHolders::Factories factories;
    // The factory hands back a ConfigurationCubit as a ConfigurationStatus, which is what lets the
    // holders offer it as the configuration cubit later.
    factories.configuration = [](AppHolders&) -> std::unique_ptr<ConfigurationStatus> {
      return std::make_unique<ConfigurationCubit>();
    };
    AppHolders holders(factories);
    QStringList events;
    QObject::connect(&holders, &AppHolders::created, [&](const QString& name) { events << name; });
    TransmissionConfigCubit* setup = holders.transmissionConfigCubit();
    ASSERT_TRUE(setup);
    // Asking only for the transmission setup also makes the configuration holder, and makes it
    // first.
    EXPECT_EQ(events, (QStringList{"ConfigurationCubit", "TransmissionConfigCubit"}));
    EXPECT_EQ(holders.transmissionConfigCubit(), setup);
    // Before any configuration is loaded, the setup finishes loading with a single placeholder
    // transmission.
    ASSERT_TRUE(test::waitUntil([&] { return !setup->state().loading; })) << "initialised without a state to follow";
    EXPECT_EQ(setup->state().transmissions.first().label, "Not Assigned");

    // A failed device list read gives an empty list, and the assertion below stops the test when
    // that happens.
    QList<ConfigDeviceType> types = test::runTask(DatabaseHelper().getDeviceList()).value.value_or(QList<ConfigDeviceType>{});
    ASSERT_FALSE(types.isEmpty());
    ASSERT_TRUE(test::runTask(holders.configurationCubit()->createNewConfiguration(types.first())).ok());
    // Creating a configuration from the first device type makes the setup reload, and it must end
    // with two entries.
    ASSERT_TRUE(test::waitUntil([&] { return !setup->state().loading && setup->state().transmissions.size() == 2; }));
    EXPECT_EQ(setup->state().transmissions[1].label, "ZOZ 8-speed automatic");
  }
  // This runs after the inner scope, so the holders are already gone when the database is closed
  // and the settings are reset.
  DatabaseHelper::closeDatabase();
  DatabaseHelper::clearDeviceListCache();
  DatabaseHelper::setShippedDatabasePath({});
  platform::setStandardFolders(nullptr);
}

// The map tuning workspace and the live data logger are one holder each for the whole
// application, made at first use and closed with the others.
TEST(AppHolders, PageHoldersMadeOnceAtFirstUseAndClosed) {
  AppHolders::Factories none;
  QStringList events;
  {
    AppHolders holders(none);
    QObject::connect(&holders, &AppHolders::created, [&](const QString& name) { events << "made " + name; });
    EXPECT_FALSE(holders.hasMapTuningCubit());
    MapTuningCubit& workspace = holders.mapTuningCubit();
    EXPECT_EQ(&holders.mapTuningCubit(), &workspace);
    // A fresh workspace starts at revision 0 with no earlier state restored.
    EXPECT_EQ(workspace.state().revision, 0);
    EXPECT_FALSE(workspace.lastStateRestored());
    QObject::connect(&workspace, &QObject::destroyed, [&] { events << "closed MapTuningCubit"; });

    EXPECT_FALSE(holders.hasDataLoggerCubit());
    DataLoggerCubit& logger = holders.dataLoggerCubit();
    EXPECT_EQ(&holders.dataLoggerCubit(), &logger);
    // A fresh logger is not showing data from a file.
    EXPECT_FALSE(logger.state().fromFile);
    QObject::connect(&logger, &QObject::destroyed, [&] { events << "closed DataLoggerCubit"; });
  }
  EXPECT_EQ(events, (QStringList{"made MapTuningCubit", "made DataLoggerCubit", "closed DataLoggerCubit",
                                 "closed MapTuningCubit"}));
}

// The shell's holders provide this holder as their configuration status.
TEST(ConfigurationCubitInShell, DefaultHoldersProvideItAsTheConfigurationStatus) {
  // The default constructor uses factories that provide a ConfigurationCubit. Only that cubit is
  // made on first access, and the serial device cubit is not.
  AppHolders holders;
  QStringList created;
  QObject::connect(&holders, &AppHolders::created, [&](const QString& name) { created << name; });
  ConfigurationCubit* cubit = holders.configurationCubit();
  ASSERT_NE(cubit, nullptr);
  EXPECT_EQ(holders.configurationStatus(), cubit);
  EXPECT_EQ(holders.configurationCubit(), cubit);  // created once
  EXPECT_EQ(created, QStringList{"ConfigurationCubit"});
  EXPECT_FALSE(holders.hasSerialDeviceCubit());
  // Before a configuration is loaded, the status is not ready.
  EXPECT_FALSE(cubit->isReady());

  int changes = 0;
  QObject::connect(cubit, &ConfigurationStatus::changed, [&] { ++changes; });
  auto config = ConfigDeserialize::empty();
  // The flag set here is what makes isLoadedFromDevice report true after the update.
  config->loadedFromDevice = true;
  cubit->updateConfig(config);
  // One update emits changed exactly twice. The test pins that count, so any change in how often
  // the cubit emits shows up here.
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(holders.configurationStatus()->isReady());
  EXPECT_TRUE(holders.configurationStatus()->isLoadedFromDevice());
}

}  // namespace
}  // namespace oskro
