/*
 * Gathers the application-wide holders that the live data views need from the shell context, and
 * uses them to build the transmission status bar, the live data dialog and the alerts dialog. Each
 * entry point calls liveDataHolders afresh, so a context without holders yields empty holders
 * rather than a failure.
 */
#include "shell/presentation/live_data_entry.h"

#include "features/configuration/domain/configuration_cubit.h"
#include "features/live_data/presentation/live_data_alerts_dialog.h"
#include "features/live_data/presentation/live_data_screen.h"
#include "model/log/log_channel_builder.h"
#include "shell/domain/app_holders.h"
#include "shell/presentation/shell_context.h"

namespace oskro {

LiveDataHolders liveDataHolders(ShellContext& context) {
  LiveDataHolders holders;
  // Without application holders the returned struct keeps its defaults.
  if (!context.holders) return holders;
  AppHolders& h = *context.holders;
  holders.liveData = &h.deviceLiveDataBloc();
  holders.alerts = &h.liveDataAlertCubit();
  holders.configuration = h.configurationCubit();
  // The serial device cubit is optional, so it is null when the holders have none.
  holders.serialDevice = h.hasSerialDeviceCubit() ? &h.serialDeviceCubit() : nullptr;
  holders.fileLogging = &h.fileLoggingSwitch();
  return holders;
}

QWidget* makeTransmissionStatusBar(ShellContext& context, QWidget* parent) {
  return new TransmissionStatusBar(liveDataHolders(context), TransmissionStatusBar::Scales{2000.0, 1200.0, 160.0, 300.0, 8000.0},
                                   parent);
}

ContentDialog* openLiveDataDialog(ShellContext& context, QWidget* parent) {
  return showLiveDataDialog(parent, liveDataHolders(context));
}

LiveDataAlertsDialog* openLiveDataAlertsDialog(ShellContext& context, QWidget* parent) {
  // The list stays empty when there are no holders or no loaded configuration cubit, and the
  // dialog then opens with no channels.
  QList<LogChannel> channels;
  if (context.holders) {
    if (ConfigurationCubit* configuration = context.holders->configurationCubit()) {
      LogChannelFlatOptions options;
      options.enabledOnly = true;
      options.sortByName = true;
      channels = LogChannelBuilder::flat(configuration->state(), options);
    }
  }
  // The alert cubit is passed as null when the context has no holders.
  return showLiveDataAlertsDialog(parent, context.holders ? &context.holders->liveDataAlertCubit() : nullptr, channels);
}

}  // namespace oskro
