/*
 * Derives new holder states and renders them as one line of debug text. copyWith builds a fresh
 * state, taking each field from the change set when present and from this state otherwise. The
 * four view doubles are not in the change set, so the new state gets their defaults.
 */
#include "features/datalogger/domain/data_logger_state.h"

#include "core/utils/number_text.h"

namespace oskro {

DataLoggerState DataLoggerState::copyWith(const DataLoggerStateChanges& c) const {
  DataLoggerState s;
  s.plots = c.plots ? *c.plots : plots;
  s.series = c.series ? *c.series : series;
  s.order = c.order ? *c.order : order;
  s.channelColorOverrides = c.channelColorOverrides ? *c.channelColorOverrides : channelColorOverrides;
  s.followLatest = c.followLatest ? *c.followLatest : followLatest;
  s.fromFile = c.fromFile ? *c.fromFile : fromFile;
  // The nested optional lets a change holding an empty inner value clear the selection, while an
  // absent change keeps it.
  s.selectedTs = c.selectedTs ? *c.selectedTs : selectedTs;
  return s;
}

QString DataLoggerState::toString() const {
  QStringList plotTexts;
  for (const auto& p : plots) plotTexts << p.toString();
  QStringList seriesTexts;
  for (const auto& [name, samples] : series) seriesTexts << name + QStringLiteral(": ") + samples.toString();
  QStringList colorTexts;
  for (const auto& [name, argb] : channelColorOverrides)
    colorTexts << name + QStringLiteral(": 0x") + QString::number(argb, 16).rightJustified(8, QLatin1Char('0'));
  // The first arg call fills %1 to %9, and the second fills the remaining %10 and %11.
  return QStringLiteral(
             "DataLoggerState(plots: [%1], series: {%2}, order: [%3], channelColorOverrides: {%4}, zoomX: %5, "
             "zoomY: %6, panX: %7, panY: %8, followLatest: %9, fromFile: %10, selectedTs: %11)")
      .arg(plotTexts.join(QStringLiteral(", ")), seriesTexts.join(QStringLiteral(", ")),
           order.join(QStringLiteral(", ")), colorTexts.join(QStringLiteral(", ")), doubleText(zoomX),
           doubleText(zoomY), doubleText(panX), doubleText(panY),
           followLatest ? QStringLiteral("true") : QStringLiteral("false"))
      .arg(fromFile ? QStringLiteral("true") : QStringLiteral("false"),
           selectedTs ? logTimeText(*selectedTs, false) : QStringLiteral("null"));
}

}  // namespace oskro
