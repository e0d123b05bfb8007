#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/live_data/domain/device_live_data_models.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/domain/live_view_rules.h"

class QToolButton;

namespace oskro {

class LiveDataAlertBadge;
class MultiSelectFlyout;

// One slot: the channel's name and its latest raw value, a remove button (shown on hover only
// when `hoverOnlyRemove`) and an alert badge in its top-left corner. A click elsewhere runs
// `onTap`.
class CustomSlotCard : public QWidget {
  Q_OBJECT
 public:
  CustomSlotCard(QString name, std::function<void()> onTap, std::function<void()> onRemove, QWidget* parent = nullptr);
  void setValue(std::optional<int> value);
  void setAlert(std::optional<QString> alertText);
  void setLook(double width, double height, double badgeSize, bool hoverOnlyRemove, const QColor& accent);
  QString valueText() const;
  const QString& name() const { return name_; }
  QToolButton* removeButton() const { return remove_; }
  LiveDataAlertBadge* badge() const { return badge_; }
  bool hovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void updateRemove();
  QString name_;
  std::optional<int> value_;
  std::function<void()> onTap_;
  QToolButton* remove_;
  LiveDataAlertBadge* badge_ = nullptr;
  bool hoverOnlyRemove_ = true;
  bool hovered_ = false;
  QColor accent_;
  double badgeSize_ = 14;
};

// The custom slotNames as a centred grid of cards with the add button last. Docked (in the bar) it
// shows at most two rows; in the floating panel as many as fit its height. Cards are made again
// only when the slotNames change; values and alerts update them in place.
class CustomView : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onAdd;
    std::function<void(int)> onEdit;
    std::function<void(int)> onRemove;
  };
  CustomView(bool docked, Actions actions, QWidget* parent = nullptr);

  void setSlots(const QStringList& slotNames);
  void setValues(const std::map<QString, int>& values, const ActiveAlertsByChannel& alerts);
  void setLook(const QColor& accent, double scale, bool compact);

  const QStringList& slotNames() const { return slots_; }
  const std::vector<CustomSlotCard*>& cards() const { return cards_; }
  QToolButton* addButton() const { return add_; }
  // Items shown (cards and the add button) after the last arrangement.
  int shownItems() const { return shown_; }
  bool docked() const { return docked_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange();
  CustomGridMetrics metrics(int width) const;
  bool docked_;
  Actions actions_;
  QStringList slots_;
  std::vector<CustomSlotCard*> cards_;
  QToolButton* add_;
  QColor accent_;
  double scale_ = 1;
  bool compact_ = false;
  int shown_ = 0;
  std::vector<QLineF> dividers_;
};

// "Select channel": one drop-down of the channels on no slot (and those in `current`).
class LiveChannelPickerDialog : public ContentDialog {
  Q_OBJECT
 public:
  LiveChannelPickerDialog(const QStringList& slotNames, const DeviceLiveDataChannels& channels, const QStringList& current,
                          QWidget* parent = nullptr);
  const QStringList& candidates() const { return candidates_; }
  const std::optional<QString>& choice() const { return choice_; }
  void choose(const QString& name);
  MultiSelectFlyout* flyout() const { return flyout_; }
  // The name "Apply" closed the dialog with.
  const std::optional<QString>& result() const { return result_; }

 private:
  QStringList candidates_;
  std::optional<QString> choice_;
  std::optional<QString> result_;
  MultiSelectFlyout* flyout_;
};

// Opens the picker over the window of `context`; gives the chosen name, or none.
QCoro::Task<std::optional<QString>> showLiveChannelPickerDialog(QWidget* context, QStringList slotNames,
                                                                DeviceLiveDataChannels channels,
                                                                QStringList current = {});

}  // namespace oskro
