#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QWidget>
#include <optional>

#include "features/can_dump/domain/imported_playback.h"

class QComboBox;
class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace oskro {

class BoolNotifier;
class CanFrameTableView;
class CanSignalListNotifier;
class FastCanRowModel;

// The scrub track of the playback bar: a thin track filled to the position, a round thumb.
// A press and every drag move report the pointer's position and the track's width.
class ScrubTrack : public QWidget {
  Q_OBJECT
 public:
  explicit ScrubTrack(QWidget* parent = nullptr);
  void setPosition(double fraction, bool enabled);
  double position() const { return fraction_; }
  QSize sizeHint() const override { return {200, 22}; }

 signals:
  void scrubbed(double x, double width);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  double fraction_ = 0;
  bool active_ = false;
};

// One imported CAN dump: parsed with a progress overlay, shown as a per-identifier table at the
// current frame with a floating playback bar, or as the expert signal view while the tab's
// expert flag is on.
class ImportedDumpTab : public QWidget {
  Q_OBJECT
 public:
  // `name` names the dump in messages; empty, the file's name stands for it.
  ImportedDumpTab(std::optional<QFileInfo> file, std::optional<QByteArray> bytes, BoolNotifier* expertMode,
                  CanSignalListNotifier* sharedSignals, QWidget* parent = nullptr, QString name = {});
  ~ImportedDumpTab() override;

  ImportedPlayback& playback() { return playback_; }
  bool importing() const { return importing_; }
  double importProgress() const { return progress_; }
  const std::optional<QString>& errorText() const { return error_; }
  FastCanRowModel* model() const { return model_; }
  // The text in place of the table when it has no rows, empty when rows show.
  QString emptyText() const;
  bool playbackHovered() const { return hovered_; }
  QWidget* playbackBar() const { return bar_; }

 signals:
  void loaded();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<> load();
  void refresh();
  void placeOverlays();
  void showExpert(bool on);
  void setPlaybackHovered(bool value);

  std::optional<QFileInfo> file_;
  std::optional<QByteArray> bytes_;
  QString name_;
  BoolNotifier* expertMode_;
  CanSignalListNotifier* sharedSignals_;
  ImportedPlayback playback_;
  bool importing_ = true;
  double progress_ = 0;
  std::optional<QString> error_;
  bool hovered_ = false;

  QStackedWidget* pages_;
  QWidget* tablePage_;
  QStackedWidget* tableOrText_;
  CanFrameTableView* table_;
  FastCanRowModel* model_;
  QLabel* emptyIcon_;
  QLabel* emptyTitle_;
  QLabel* emptyDetail_;
  QWidget* expertView_ = nullptr;
  QWidget* overlay_;
  QLabel* percent_;
  QProgressBar* progressBar_;
  QWidget* bar_;
  QGraphicsOpacityEffect* barOpacity_;
  QPushButton* play_;
  QPushButton* reset_;
  QComboBox* busChoice_;
  QComboBox* modeChoice_;
  QLabel* frameChip_;
  ScrubTrack* track_;
  QLabel* timeText_;
};

}  // namespace oskro
