#include "features/home/domain/shell/app_holders.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"

namespace oskro {
namespace {

// Holders are made at first use, after the holders they are made with, and closed in the
// reverse order of their making.
TEST(AppHolders, MadeAtFirstUseAfterTheirDependenciesAndClosedInReverse) {
  AppHolders::Factories none;  // no discovery and no configuration holder in this test
  QStringList events;
  {
    AppHolders holders(none);
    QObject::connect(&holders, &AppHolders::created, [&](const QString& name) { events << "made " + name; });
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(holders.hasDeviceLiveDataBloc());

    DeviceLiveDataBloc& bloc = holders.deviceLiveDataBloc();
    EXPECT_EQ(events, (QStringList{"made LiveDataAlertCubit", "made DeviceLiveDataBloc"}));
    EXPECT_EQ(&holders.deviceLiveDataBloc(), &bloc);  // made once
    EXPECT_EQ(&holders.liveDataAlertCubit(), &holders.liveDataAlertCubit());
    DeviceConfigurationCubit& transfer = holders.deviceConfigurationCubit();
    EXPECT_EQ(events.size(), 3);
    EXPECT_EQ(holders.configurationStatus(), nullptr);  // none provided: nothing counts as loaded

    QObject::connect(&holders.liveDataAlertCubit(), &QObject::destroyed, [&] { events << "closed LiveDataAlertCubit"; });
    QObject::connect(&bloc, &QObject::destroyed, [&] { events << "closed DeviceLiveDataBloc"; });
    QObject::connect(&transfer, &QObject::destroyed, [&] { events << "closed DeviceConfigurationCubit"; });
    events.clear();
  }
  EXPECT_EQ(events, (QStringList{"closed DeviceConfigurationCubit", "closed DeviceLiveDataBloc",
                                 "closed LiveDataAlertCubit"}));
}

}  // namespace
}  // namespace oskro
