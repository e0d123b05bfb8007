#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "config.pb.h"
#include "features/expert_mode/presentation/decoded_list_panel.h"
#include "link/device_repository.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace oskro {

class ProgressRing;
class SerialDeviceCubit;

// "Device Segment Reader": reads one storage segment from the connected unit (or, without one,
// from the held backup), lists its decoded items, lets maps and estimations be edited and items
// be deleted or the whole segment cleared locally, and writes the edited segment back with an
// erase, a pause and a write.
class SegmentReaderScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentReaderScreen(SerialDeviceCubit& serialDevice, QWidget* parent = nullptr);

  SegmentType selectedSegment() const { return selected_; }
  const std::optional<QByteArray>& rawBytes() const { return rawBytes_; }
  const std::optional<config::ConfigData>& decodedConfig() const { return decoded_; }
  const std::optional<QString>& decodedText() const { return decodedText_; }
  bool isBusy() const { return reading_ || writing_ || clearing_; }
  // The rows of the two panels, as last built.
  QList<DecodedListItem> segmentItems();
  QList<DecodedListItem> mapItems();

  // The pause between the erase and the write.
  static constexpr std::chrono::milliseconds kWritePause{1500};

  QCoro::Task<> readSegment();
  QCoro::Task<> uploadEditedSegment();
  QCoro::Task<> clearSelectedSegment();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool connected() const;
  QString label() const { return segmentLabel(selected_); }
  void showInfo(const QString& text, int severity);
  void refresh();
  void rebuildBody();
  QCoro::Task<> showDetails(DecodedListItem item);
  QCoro::Task<> deleteDecodedSegment(std::function<void(config::ConfigData&)> remove, QString label);
  QWidget* mapForm(config::Map* map);
  QWidget* estimationForm(config::Estimations* estimation);
  void setBusyButton(QPushButton* button, bool busy, const QString& idle, const QString& busyText);

  SerialDeviceCubit& serial_;
  SegmentType selected_ = SegmentType::config;
  std::optional<QByteArray> rawBytes_;
  std::optional<QString> decodedText_;
  std::optional<config::ConfigData> decoded_;
  bool reading_ = false;
  bool writing_ = false;
  bool clearing_ = false;
  std::optional<QString> readError_;

  QLabel* connectionIcon_;
  QLabel* status_;
  QLabel* hint_;
  QComboBox* selector_;
  QFrame* errorBar_;
  QLabel* errorText_;
  QLabel* header_;
  QPushButton* refresh_;
  QPushButton* read_;
  QPushButton* clear_;
  QPushButton* write_;
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
  QWidget* bodyContent_ = nullptr;
};

}  // namespace oskro
