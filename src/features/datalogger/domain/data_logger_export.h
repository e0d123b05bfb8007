#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/log/log_series.h"

namespace oskro {

class DataLoggerCubit;

// The dialogs the export needs: a native save dialog and a message box.
class ExportLogsDialogs {
 public:
  virtual ~ExportLogsDialogs() = default;
  // The chosen path as returned, none when the user cancels; throws when the dialog fails.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString proposedName,
                                                       QStringList extensions) = 0;
  virtual QCoro::Task<> showMessage(QString title, QString body, QString button) = 0;
};

// The ";" log of a series map: "#;timestamp" and the channel names (ascending by UTF-16 code
// units; ";" and line breaks made harmless), then one "0;<ms>;values..." row per distinct
// millisecond (floor of the microseconds), a channel's last sample of that millisecond, empty
// cells where it has none; whole numbers as digits, reals by doubleText; LF after every line.
// None for a map without channels.
std::optional<QByteArray> buildExportBytes(const SeriesMap& series);

// "<year>-<MM>-<dd>_<HHmmss>.log" of the given local time.
QString buildExportFileName(const QDateTime& localNow);

enum class ExportOutcome { nothingToExport, cancelled, written, failed };

// "Export Logs": the holder's active series into a file the user chooses (replaced atomically,
// the path used as returned). A failure shows "Export failed" with its text while `screen`
// still exists. When the live store had already dropped older samples, the user is told after
// the write.
QCoro::Task<ExportOutcome> exportLogs(DataLoggerCubit& holder, ExportLogsDialogs& dialogs,
                                      QPointer<QObject> screen);

inline const QString kDroppedSamplesNotice = QStringLiteral(
    "The live store keeps the newest samples of each channel only: older samples of this session "
    "had already been dropped and are not in the file.");

}  // namespace oskro
