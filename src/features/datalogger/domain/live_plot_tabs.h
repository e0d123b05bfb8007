#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "features/datalogger/domain/plot_spec.h"

namespace oskro {

class DataLoggerCubit;

// A named group of live plots; `plotIds` lists plot ids of the live holder, top to bottom.
struct LivePlotTab {
  QString id;
  QString title;
  QStringList plotIds;

  bool operator==(const LivePlotTab&) const = default;
  // {"id", "title", "plotIds"} in this order.
  nlohmann::ordered_json toJson() const;
  // Any object: "plotIds" the text form of each element of an array (else empty), "id" the text
  // form (a new id when missing or null), "title" the text form ("Tab" when missing or null).
  static LivePlotTab fromJson(const nlohmann::ordered_json& object);
};

// "live-tab-" and the current time in microseconds since the epoch.
QString newLiveTabId();
// The text form of a JSON value: a text as it is, anything else as JSON.
QString jsonValueText(const nlohmann::ordered_json& value);

// The live plot tabs of the data logger page, reconciled with the live holder's plots so that
// there is always a tab, tabs list only existing plots, and every plot is listed somewhere.
struct LivePlotTabs {
  static inline const QString kFirstTabId = QStringLiteral("live-tab-1");
  static inline const QString kFirstTabTitle = QStringLiteral("Tab 1");

  QList<LivePlotTab> liveTabs{LivePlotTab{kFirstTabId, kFirstTabTitle, {}}};
  int activeLiveTabIndex = 0;
  std::optional<QString> editingLiveTabId;

  bool operator==(const LivePlotTabs&) const = default;

  // The active tab (a tab is made when there is none; an index beyond the list means the last).
  LivePlotTab& activeLivePlotTab();
  void syncWithPlots(const QList<PlotSpec>& plots);
  QList<PlotSpec> plotsForActiveTab(const QList<PlotSpec>& plots);
  void assignPlotToActiveTab(const QString& plotId, const std::optional<QString>& afterPlotId = std::nullopt);
  // Returns true when the tab changed (a last-state save is due).
  bool movePlotInActiveTab(const QString& plotId, int index);
  void removePlotFromTabs(const QString& plotId);
  // "Tab " and the count plus one, active and open for editing.
  void addTab();
  // Nothing unless more than one tab exists; deletes the tab's plots from the holder.
  bool closeTab(int index, DataLoggerCubit& holder);
  // A blank text keeps the title; editing ends either way.
  void renameTab(const QString& tabId, const QString& text);
  void selectTab(int index);
  void startRename(int index);
  void cancelRename(const QString& tabId);
};

}  // namespace oskro
