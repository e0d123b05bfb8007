/*
 * Keeps the live plot tabs consistent with the live holder's plots and carries out the page's tab
 * commands. Tab ids come from the wall clock in microseconds, forced to increase within the
 * process. activeLivePlotTab and syncWithPlots first repair the list, making a tab when none
 * exists and moving an out-of-range index to the last tab, so callers can always index the active
 * tab. syncWithPlots then drops unknown plot ids and places unlisted plots on the active tab.
 */
#include "features/datalogger/domain/live_plot_tabs.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <chrono>

#include "core/base/timing.h"
#include "features/datalogger/domain/data_logger_cubit.h"

namespace oskro {

namespace {
using Json = nlohmann::ordered_json;
}

QString newLiveTabId() {
  // Two tabs made within one microsecond still get different ids.
  static qint64 last = 0;
  qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  if (micros <= last) micros = last + 1;
  last = micros;
  return QStringLiteral("live-tab-") + QString::number(micros);
}

QString jsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  // Numbers, booleans, null and structures become their compact JSON dump, e.g. 3 becomes "3" and
  // true becomes "true".
  return QString::fromStdString(value.dump());
}

Json LivePlotTab::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["title"] = title.toStdString();
  Json ids = Json::array();
  for (const auto& p : plotIds) ids.push_back(p.toStdString());
  j["plotIds"] = std::move(ids);
  return j;
}

LivePlotTab LivePlotTab::fromJson(const Json& o) {
  LivePlotTab tab;
  if (const auto ids = o.find("plotIds"); ids != o.end() && ids->is_array())
    for (const auto& e : *ids) tab.plotIds << jsonValueText(e);
  const auto id = o.find("id");
  // Only a missing or null id gets a fresh id; an empty text stays empty.
  tab.id = (id == o.end() || id->is_null()) ? newLiveTabId() : jsonValueText(*id);
  const auto title = o.find("title");
  tab.title = (title == o.end() || title->is_null()) ? QStringLiteral("Tab") : jsonValueText(*title);
  return tab;
}

LivePlotTab& LivePlotTabs::activeLivePlotTab() {
  if (liveTabs.isEmpty()) {
    liveTabs.append(LivePlotTab{newLiveTabId(), kFirstTabTitle, {}});
    activeLiveTabIndex = 0;
  }
  // A negative index or one past the end selects the last tab.
  if (activeLiveTabIndex >= liveTabs.size() || activeLiveTabIndex < 0)
    activeLiveTabIndex = static_cast<int>(liveTabs.size()) - 1;
  return liveTabs[activeLiveTabIndex];
}

void LivePlotTabs::syncWithPlots(const QList<PlotSpec>& plots) {
  if (liveTabs.isEmpty()) {
    liveTabs.append(LivePlotTab{newLiveTabId(), kFirstTabTitle, {}});
    activeLiveTabIndex = 0;
  }
  QSet<QString> existing;
  for (const auto& p : plots) existing.insert(p.id);
  QSet<QString> listed;
  for (auto& tab : liveTabs) {
    // Ids of plots the holder no longer has are dropped from every tab.
    tab.plotIds.removeIf([&](const QString& id) { return !existing.contains(id); });
    for (const auto& id : tab.plotIds) listed.insert(id);
  }
  // Unlisted plots go to the end of the active tab in holder order; listed keeps a plot id that
  // occurs twice in plots from being added twice.
  for (const auto& p : plots)
    if (!listed.contains(p.id)) {
      activeLivePlotTab().plotIds << p.id;
      listed.insert(p.id);
    }
}

QList<PlotSpec> LivePlotTabs::plotsForActiveTab(const QList<PlotSpec>& plots) {
  // Syncing first means the result holds every plot of the active tab in tab order.
  syncWithPlots(plots);
  QList<PlotSpec> out;
  for (const auto& id : activeLivePlotTab().plotIds) {
    const auto it = std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& p) { return p.id == id; });
    if (it != plots.end()) out << *it;
  }
  return out;
}

void LivePlotTabs::assignPlotToActiveTab(const QString& plotId, const std::optional<QString>& afterPlotId) {
  // Removing the id from every tab first leaves the plot in the active tab only.
  for (auto& tab : liveTabs) tab.plotIds.removeOne(plotId);
  LivePlotTab& active = activeLivePlotTab();
  // When afterPlotId is absent or not in the active tab, the plot goes to the end.
  const qsizetype after = afterPlotId ? active.plotIds.indexOf(*afterPlotId) : -1;
  if (after >= 0)
    active.plotIds.insert(after + 1, plotId);
  else
    active.plotIds << plotId;
}

bool LivePlotTabs::movePlotInActiveTab(const QString& plotId, int index) {
  LivePlotTab& active = activeLivePlotTab();
  const qsizetype at = active.plotIds.indexOf(plotId);
  if (at < 0) return false;
  active.plotIds.removeAt(at);
  // The index is clamped after removal, e.g. index 9 in a tab of three plots puts the plot last
  // and index -1 puts it first.
  active.plotIds.insert(std::clamp<qsizetype>(index, 0, active.plotIds.size()), plotId);
  return true;
}

void LivePlotTabs::removePlotFromTabs(const QString& plotId) {
  for (auto& tab : liveTabs) tab.plotIds.removeOne(plotId);
}

void LivePlotTabs::addTab() {
  // The title counts tabs including the new one, e.g. with two tabs it is "Tab 3", even if a tab
  // already has that title.
  LivePlotTab tab{newLiveTabId(), QStringLiteral("Tab ") + QString::number(liveTabs.size() + 1), {}};
  liveTabs.append(tab);
  activeLiveTabIndex = static_cast<int>(liveTabs.size()) - 1;
  editingLiveTabId = tab.id;
}

bool LivePlotTabs::closeTab(int index, DataLoggerCubit& holder) {
  // Returns false and changes nothing for the only tab or an index outside the list.
  if (liveTabs.size() <= 1 || index < 0 || index >= liveTabs.size()) return false;
  const LivePlotTab closed = liveTabs.takeAt(index);
  if (editingLiveTabId == closed.id) editingLiveTabId.reset();
  // The closed tab's plots are removed from the holder, not moved to another tab.
  holder.removePlots(closed.plotIds);
  // Only an index left past the end is adjusted, e.g. closing the active last tab makes the new
  // last tab active.
  if (activeLiveTabIndex >= liveTabs.size()) activeLiveTabIndex = static_cast<int>(liveTabs.size()) - 1;
  return true;
}

void LivePlotTabs::renameTab(const QString& tabId, const QString& text) {
  const QString trimmed = text.trimmed();
  for (auto& tab : liveTabs)
    if (tab.id == tabId && !trimmed.isEmpty()) tab.title = trimmed;
  if (editingLiveTabId == tabId) editingLiveTabId.reset();
}

void LivePlotTabs::selectTab(int index) {
  // Out-of-range indexes are ignored.
  if (index >= 0 && index < liveTabs.size()) activeLiveTabIndex = index;
}

void LivePlotTabs::startRename(int index) {
  if (index < 0 || index >= liveTabs.size()) return;
  // Starting a rename also makes that tab active.
  activeLiveTabIndex = index;
  editingLiveTabId = liveTabs[index].id;
}

void LivePlotTabs::cancelRename(const QString& tabId) {
  // Only ends editing for the tab being edited, so a cancel for another tab leaves the current
  // edit open.
  if (editingLiveTabId == tabId) editingLiveTabId.reset();
}

}  // namespace oskro
