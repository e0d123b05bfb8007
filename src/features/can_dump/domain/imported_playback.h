#pragma once

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/can_dump/data/can_frame.h"
#include "features/can_dump/domain/candump_state.h"

namespace oskro {

// Pace of the playback of an imported dump.
enum class ImportedPlaybackMode { frameStep, timeBased };
// "ImportedPlaybackMode.frameStep", "ImportedPlaybackMode.timeBased".
QString toString(ImportedPlaybackMode mode);

// The playback of an imported dump, without widgets: the frames sorted by time, the current
// frame, the table rows at it under a bus filter, play and pause on the timing source, reset,
// scrubbing and the time texts.
//
// Rows at an index: for every identifier the latest frame up to and including the index (on
// the filtered bus, when a filter is set), sorted by identifier, each with max(dlc, 8) cells
// (empty beyond the data). Stepping one frame updates one identifier; a jump starts from the
// nearest checkpoint below the target (one every kCheckpointEvery frames per filter), so a
// seek in a million frames replays at most that many.
class ImportedPlayback : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kFrameStep{120};
  static constexpr std::size_t kCheckpointEvery = 4096;

  explicit ImportedPlayback(QObject* parent = nullptr);
  ~ImportedPlayback() override;

  // Takes the frames sorted by time (a stable sort; a time that is not a number counts as the
  // latest), moves to index 0, clears the bus filter and stops playback.
  void setFrames(std::vector<CanFrame> frames);
  const std::vector<CanFrame>& frames() const { return frames_; }
  std::size_t currentIndex() const { return current_; }
  bool playing() const { return playing_; }
  ImportedPlaybackMode mode() const { return mode_; }
  std::optional<int> busFilter() const { return busFilter_; }
  const std::vector<FrameRow>& rows() const { return rows_; }

  std::vector<FrameRow> rowsAt(std::size_t index) const;
  void setCurrentIndex(std::size_t index);
  void togglePlayback();
  void stopPlayback();
  void reset() { setCurrentIndex(0); }
  void setMode(std::optional<ImportedPlaybackMode> mode);
  void setCanFilter(std::optional<int> bus);
  void scrubToPosition(double x, double width);
  // The delay before the next step from the current frame: 120 ms by frame, else the recorded
  // gap in whole milliseconds (at least 1 ms).
  std::chrono::milliseconds nextDelay() const;
  // Index / (frames - 1), 0 with fewer than two frames.
  double positionFraction() const;

  std::vector<int> _availableCanIds() const;
  // mm:ss from the first frame's time, "--:--" for no time.
  QString _fmtShortTime(std::optional<double> t) const;
  // mm:ss.mmm from the first frame's time; without frames the seconds with three decimals.
  QString _fmtTime(double t) const;

 signals:
  void changed();

 private:
  struct Track;  // the rows and checkpoints of one filter
  void scheduleNextStep();
  void onStep();
  Track& track(std::optional<int> bus) const;
  void moveTo(std::size_t index);

  std::vector<CanFrame> frames_;
  std::size_t current_ = 0;
  bool playing_ = false;
  ImportedPlaybackMode mode_ = ImportedPlaybackMode::timeBased;
  std::optional<int> busFilter_;
  std::vector<FrameRow> rows_;
  QTimer stepTimer_;
  mutable std::map<int, std::unique_ptr<Track>> tracks_;  // key: bus, or -1 - for all buses (see track())
  mutable std::unique_ptr<Track> allBuses_;
};

// The capture files of the import dialog: the entries that are files, by full path ascending.
QList<QFileInfo> sortedCandumpFiles(QList<QFileInfo> entries);

}  // namespace oskro
