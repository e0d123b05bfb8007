#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "core/utils/insertion_ordered_map.h"
#include "model/config/configuration_state.h"
#include "model/log/log_channel.h"

class QLineEdit;
class QScrollArea;
class QLabel;

namespace oskro {

class DataLoggerCubit;



// The groups the picker offers for a holder: the configuration's groups (live holder) or
// "File Inputs" (file holder), then "Calculated Channels".
InsertionOrderedMap<QString, QList<LogChannel>> channelPickerGroups(DataLoggerCubit& holder,
                                                                     const ConfigurationState* configuration);

// Chooses the channels of a plot: groups of toggle tiles with a filter, "Select All" and "Clear"
// per group. Apply returns the initial names first, then the names added in the order added.
class ChannelPickerDialog : public ContentDialog {
  Q_OBJECT
 public:
  ChannelPickerDialog(InsertionOrderedMap<QString, QList<LogChannel>> groups, const QStringList& initial,
                      const QString& title, QWidget* parent);

  // The result once closed: none when cancelled or dismissed.
  const std::optional<QStringList>& result() const { return result_; }
  QStringList selected() const { return selected_; }
  QLineEdit* filterField() const { return filter_; }
  // Groups and tiles shown now (tests).
  QStringList shownGroups() const;
  QWidget* tile(const QString& name) const;
  void selectAll(const QString& group);
  void clearGroup(const QString& group);

 private:
  void rebuildList();
  void refreshTiles();
  void toggle(const QString& name);

  InsertionOrderedMap<QString, QList<LogChannel>> groups_;
  QStringList selected_;
  std::optional<QStringList> result_;
  QLineEdit* filter_;
  QScrollArea* scroll_;
  QLabel* empty_;
};

// Opens the picker over `parent` (70 % of its window each way) and completes with its result.
QCoro::Task<std::optional<QStringList>> showChannelPickerDialog(QWidget* parent, DataLoggerCubit& holder,
                                                                const ConfigurationState* configuration,
                                                                QStringList initial, QString title);

}  // namespace oskro
