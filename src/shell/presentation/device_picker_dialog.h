#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "components/dialogs/content_dialog.h"
#include "core/storage/database_models.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

namespace oskro {

class ProgressRing;

// The picture of one device type in a 36 x 36 box: its shipped picture scaled to fit, or a
// generic device icon when it has none (22) or the picture does not load (24).
class DeviceTypeImage : public QWidget {
  Q_OBJECT
 public:
  explicit DeviceTypeImage(const ConfigDeviceType& type, QWidget* parent = nullptr);
  // True when the shipped picture was loaded and is drawn.
  bool showsPicture() const { return !picture_.isNull(); }
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  int iconSize_ = 22;
};

// One device type of the picker: picture, name in bold and pattern under it.
class DeviceTypeRow : public QWidget {
  Q_OBJECT
 public:
  DeviceTypeRow(const ConfigDeviceType& type, QWidget* parent = nullptr);
  const ConfigDeviceType& type() const { return type_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // How far the look has gone towards selected and towards hovered (0 to 1); a change takes
  // 120 ms.
  double selectedShare() const { return selectedShare_; }
  double hoveredShare() const { return hoveredShare_; }

 signals:
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ConfigDeviceType type_;
  void animateLook();

  bool selected_ = false;
  bool hovered_ = false;
  double selectedShare_ = 0;
  double hoveredShare_ = 0;
  double selectedFrom_ = 0;
  double hoveredFrom_ = 0;
  QVariantAnimation* look_;
};

// "Select Device Type": one row per device type of the reference database; "OK" only after a
// choice. Until the list is there it shows only a progress ring; Escape leaves it with none.
class DevicePickerDialog : public ContentDialog {
  Q_OBJECT
 public:
  explicit DevicePickerDialog(QWidget* parent = nullptr);

  void setDeviceTypes(const QList<ConfigDeviceType>& types);
  // The list could not be read: the reason, and "Cancel" to leave.
  void showReadFailure(const QString& message);

  bool isLoading() const { return loading_; }
  const std::optional<ConfigDeviceType>& selected() const { return selected_; }
  const QList<DeviceTypeRow*>& rows() const { return rows_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void select(DeviceTypeRow* row);
  void setChromeVisible(bool visible);

  bool loading_ = true;
  QWidget* loadingBox_;
  QWidget* listBox_;
  QVBoxLayout* listLayout_;
  QLabel* failure_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QList<DeviceTypeRow*> rows_;
  std::optional<ConfigDeviceType> selected_;
};

// Opens the picker over the window of `context`; the chosen type, or none when it is closed
// without one.
QCoro::Task<std::optional<ConfigDeviceType>> showDevicePickerDialog(QPointer<QWidget> context);

}  // namespace oskro
