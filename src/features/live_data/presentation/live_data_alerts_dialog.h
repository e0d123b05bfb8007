#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "model/log/log_channel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace oskro {

class AlertRuleTile;

// "Alerts": the alert rules of the connected unit with their live state; add, edit, switch on
// and off and delete (at once, without confirmation). Every edit is saved as it is made; a save
// that fails is shown as a warning. The tiles are made again only when the rules change, and
// follow the active alerts in place.
class LiveDataAlertsDialog : public ContentDialog {
  Q_OBJECT
 public:
  LiveDataAlertsDialog(LiveDataAlertCubit* cubit, QList<LogChannel> channels, QWidget* parent = nullptr);

  // The channels offered for rules: id 0 or more, sorted by name (by character codes).
  static QList<LogChannel> offeredChannels(const QList<LogChannel>& channels);
  const QList<LogChannel>& offered() const { return offered_; }

  QPushButton* addAlertButton() const { return add_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* warningLabel() const { return warning_; }
  const std::vector<AlertRuleTile*>& tiles() const { return tiles_; }
  // The rule editor opened last, while it is open.
  class AlertRuleEditor* editor() const { return editor_; }
  void openEditor(std::optional<LiveDataAlertRule> rule);

 private:
  void onState(const LiveDataAlertState& state);
  void rebuildTiles(const LiveDataAlertState& state);

  QPointer<LiveDataAlertCubit> cubit_;
  QList<LogChannel> offered_;
  QPushButton* add_;
  QLabel* empty_;
  QLabel* warning_;
  QScrollArea* scroll_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  std::vector<AlertRuleTile*> tiles_;
  QString rulesSignature_;
  QPointer<AlertRuleEditor> editor_;
};

// One rule of the alerts dialog: status glyph, texts, switch, "Edit" and delete.
class AlertRuleTile : public QWidget {
  Q_OBJECT
 public:
  AlertRuleTile(const LiveDataAlertRule& rule, std::function<void(bool)> onToggle, std::function<void()> onEdit,
                std::function<void()> onDelete, QWidget* parent = nullptr);
  void setActiveAlert(const LiveDataActiveAlert* alert);
  QString ruleId() const { return rule_.id; }
  QLabel* mainLabel() const { return main_; }
  QLabel* captionLabel() const { return caption_; }
  class ToggleSwitch* toggle() const { return toggle_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }

 private:
  LiveDataAlertRule rule_;
  QLabel* main_;
  QLabel* caption_;
  class ToggleSwitch* toggle_;
  QPushButton* edit_;
  QPushButton* delete_;
  std::optional<QString> shownAlert_;
  bool first_ = true;
};

// "Add Alert" / "Edit Alert": channel, operator and threshold. "Save" closes with the rule only
// when the threshold (trimmed, read in the C locale) is a finite number; otherwise it stays
// open.
class AlertRuleEditor : public ContentDialog {
  Q_OBJECT
 public:
  AlertRuleEditor(QList<LogChannel> channels, std::optional<LiveDataAlertRule> rule, QWidget* parent = nullptr);

  // The threshold as a finite number, or none.
  static std::optional<double> parseThreshold(const QString& text);
  // Written with at least one decimal (100 gives "100.0").
  static QString thresholdText(double threshold);

  QComboBox* channelBox() const { return channel_; }
  QComboBox* operatorBox() const { return operator_; }
  QLineEdit* thresholdEdit() const { return threshold_; }
  const std::optional<LiveDataAlertRule>& result() const { return result_; }
  bool isNewRule() const { return !rule_; }

 private:
  void save();

  QList<LogChannel> channels_;
  std::optional<LiveDataAlertRule> rule_;
  QComboBox* channel_;
  QComboBox* operator_;
  QLineEdit* threshold_;
  std::optional<LiveDataAlertRule> result_;
};

// Opens the "Alerts" dialog over the window of `context` (not modal for the caller's code: it
// returns at once); the dialog deletes itself when closed.
LiveDataAlertsDialog* showLiveDataAlertsDialog(QWidget* context, LiveDataAlertCubit* cubit, QList<LogChannel> channels);

}  // namespace oskro
