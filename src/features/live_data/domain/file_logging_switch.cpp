/*
 * Applies the log-file setting once per change: unchanged values are skipped, the first value
 * after a user command is only recorded, and the rest go to the setter or fallback holder.
 */
#include "features/live_data/domain/file_logging_switch.h"

#include <QPointer>

#include "features/live_data/domain/device_live_data_bloc.h"

namespace oskro {

FileLoggingSwitch::FileLoggingSwitch(QObject* parent) : QObject(parent) {}

QCoro::Task<> FileLoggingSwitch::applySetting(bool saveLogsToFile) {
  if (lastApplied_ == saveLogsToFile) co_return;
  const bool first = !lastApplied_.has_value();
  lastApplied_ = saveLogsToFile;
  if (first && userCommanded_) co_return;
  if (setter_) {
    co_await setter_(saveLogsToFile);
  } else if (fallback_) {
    if (DeviceLiveDataBloc* bloc = fallback_()) co_await bloc->setFileLoggingEnabled(saveLogsToFile);
  }
}

}  // namespace oskro
