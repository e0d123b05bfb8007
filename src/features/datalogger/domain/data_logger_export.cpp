/*
 * Turns a series map into the ";" log text and runs the user-facing export around it.
 * buildExportBytes gathers every sample's floored millisecond from all channels, sorts and
 * de-duplicates them into rows, maps each channel's samples onto those rows, and then writes the
 * header and one line per row. exportLogs builds the bytes before showing any dialog, asks for a
 * path, and writes the file atomically. A throw from either step becomes the "Export failed"
 * message, and the dropped-samples notice follows a write only while `screen` still exists.
 */
#include "features/datalogger/domain/data_logger_export.h"

#include <algorithm>
#include <vector>

#include "core/base/timing.h"
#include "core/storage/atomic_file.h"
#include "core/utils/number_text.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "model/log/log_file_text.h"

namespace oskro {

namespace {

// C++ division truncates toward zero, so negatives are stepped down to reach the floor: -1500 µs
// gives -1, the remainder is non-zero, and the result is -2.
qint64 floorMs(qint64 micros) {
  qint64 q = micros / 1000;
  if (micros % 1000 != 0 && micros < 0) --q;
  return q;
}

// Whole-number samples are read from the qint64 alternative of the sample's variant; reals go
// through doubleText.
void appendValue(QByteArray& out, const LogSeries& s, qsizetype i) {
  if (s.isRealAt(i))
    out += doubleText(s.valueAt(i)).toUtf8();
  else
    out += QByteArray::number(std::get<qint64>(s.at(i).v));
}

}  // namespace

std::optional<QByteArray> buildExportBytes(const SeriesMap& series) {
  if (series.isEmpty()) return std::nullopt;
  std::vector<QString> names = series.keys();
  // The sort fixes both the column order and the order of the `cells` rows built from `names`
  // below.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a < b; });
  std::vector<qint64> stamps;
  for (const auto& name : names) {
    const LogSeries& s = *series.find(name);
    for (qsizetype i = 0; i < s.size(); ++i) stamps.push_back(floorMs(s.timeAt(i)));
  }
  std::sort(stamps.begin(), stamps.end());
  // After sorting, unique collapses repeats across channels: samples at 1000, 1999 and 2000 µs
  // give the rows 1 and 2.
  stamps.erase(std::unique(stamps.begin(), stamps.end()), stamps.end());
  // Per channel: row -> the index of its last sample in that millisecond.
  std::vector<std::vector<qsizetype>> cells(names.size(), std::vector<qsizetype>(stamps.size(), -1));
  for (std::size_t c = 0; c < names.size(); ++c) {
    const LogSeries& s = *series.find(names[c]);
    for (qsizetype i = 0; i < s.size(); ++i) {
      // Every floored time is in `stamps`, so lower_bound lands on its exact row. A later index of
      // the same millisecond overwrites an earlier one, which leaves the last sample.
      const auto row = std::lower_bound(stamps.begin(), stamps.end(), floorMs(s.timeAt(i))) - stamps.begin();
      cells[c][static_cast<std::size_t>(row)] = i;
    }
  }
  QByteArray out("#;timestamp");
  for (const auto& name : names) {
    out += ';';
    out += logHeaderColumn(name);
  }
  out += '\n';
  // The reserve is only an estimate of the row width, made to cut down reallocation.
  out.reserve(out.size() + static_cast<qsizetype>(stamps.size() * (16 + names.size() * 6)));
  for (std::size_t r = 0; r < stamps.size(); ++r) {
    out += "0;";
    out += QByteArray::number(stamps[r]);
    for (std::size_t c = 0; c < names.size(); ++c) {
      out += ';';
      const qsizetype i = cells[c][r];
      // A cell still at -1 stays empty between its separators.
      if (i >= 0) appendValue(out, *series.find(names[c]), i);
    }
    out += '\n';
  }
  return out;
}

QString buildExportFileName(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  return QStringLiteral("%1-%2-%3_%4%5%6.log")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QCoro::Task<ExportOutcome> exportLogs(DataLoggerCubit& holder, ExportLogsDialogs& dialogs, QPointer<QObject> screen) {
  const auto bytes = buildExportBytes(holder.activeSeries());
  if (!bytes) co_return ExportOutcome::nothingToExport;
  // Only a live holder can have dropped samples; a file holder never reports them.
  const bool dropped = !holder.state().fromFile && holder.liveSamplesDropped();
  // Texts are made outside the co_await expressions (GCC 12 cannot copy the literal arrays of
  // QStringLiteral into a coroutine frame).
  const QString exportTitle = QString::fromLatin1("Export Logs");
  const QString failedTitle = QString::fromLatin1("Export failed");
  const QString ok = QString::fromLatin1("OK");
  const QStringList extensions{QString::fromLatin1("log")};
  QString failure;
  try {
    // A throw from the save dialog or from the write ends up in the catch below.
    const auto path = co_await dialogs.saveFile(exportTitle, buildExportFileName(timing::now()), extensions);
    if (!path) co_return ExportOutcome::cancelled;
    writeFileAtomically(*path, *bytes);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    // An empty `failure` means success below, so an exception with an empty message still needs
    // text.
    if (failure.isEmpty()) failure = QString::fromLatin1("Unknown error");
  }
  if (!failure.isEmpty()) {
    // A destroyed screen skips the message, but the outcome is still reported as failed.
    if (screen) co_await dialogs.showMessage(failedTitle, failure, ok);
    co_return ExportOutcome::failed;
  }
  if (dropped && screen)
    co_await dialogs.showMessage(exportTitle, kDroppedSamplesNotice, ok);
  co_return ExportOutcome::written;
}

}  // namespace oskro
