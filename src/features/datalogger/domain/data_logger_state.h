#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/insertion_ordered_map.h"
#include "features/datalogger/domain/plot_spec.h"
#include "model/log/log_series.h"

namespace oskro {

using ChannelColors = InsertionOrderedMap<QString, quint32>;

struct DataLoggerStateChanges;

// The published state of a data logger holder. `series` holds a file holder's data (a live
// holder keeps its samples outside the state). The four view doubles are fixed.
struct DataLoggerState {
  QList<PlotSpec> plots;
  SeriesMap series;
  QStringList order;
  ChannelColors channelColorOverrides;
  double zoomX = 1.0;
  double zoomY = 1.0;
  double panX = 1.0;
  double panY = 0.5;
  bool followLatest = true;
  bool fromFile = false;
  std::optional<qint64> selectedTs;  // microseconds since the epoch, local

  DataLoggerState copyWith(const DataLoggerStateChanges& changes) const;
  bool operator==(const DataLoggerState& other) const = default;
  QString toString() const;
};

// The named replacements of copyWith; `selectedTs` may be replaced by none explicitly.
struct DataLoggerStateChanges {
  std::optional<QList<PlotSpec>> plots;
  std::optional<SeriesMap> series;
  std::optional<QStringList> order;
  std::optional<ChannelColors> channelColorOverrides;
  std::optional<bool> followLatest;
  std::optional<bool> fromFile;
  std::optional<std::optional<qint64>> selectedTs;
};

}  // namespace oskro
