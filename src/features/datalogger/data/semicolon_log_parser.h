#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

#include "model/log/log_series.h"

namespace oskro {

// A log the parser cannot read (its text is the reason).
class LogParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a ";" log (UTF-8; malformed bytes read as U+FFFD): the device log file, the data
// logger's export, or any ";" table with a "timestamp" column. Gives channel name -> samples
// (real values, local stamps counted from the epoch as the file's zero), in header column order.
// Reports progress about 200 times (fractions in (0, 1]). Lines without a whole-number time
// (also one beyond 64 bits) and cells that are not numbers are skipped. Throws LogParseError
// when the header is found by its text but no field is exactly "timestamp"; a progress callback
// may throw to abandon the parse.
SeriesMap parseSemicolonLogSync(QByteArrayView text, const std::function<void(double)>& onProgress = {});

// One parse of imported bytes on a background worker. Progress arrives on the event loop in
// order, before the result or the failure ("Could not parse log: " and the reason). A cancelled
// task reports nothing more; deleting it cancels it.
class LogParseTask : public QObject {
  Q_OBJECT
 public:
  explicit LogParseTask(QByteArray bytes, QObject* parent = nullptr);
  ~LogParseTask() override;

  void start();
  void cancel();
  bool isDone() const { return done_; }
  // After finished: the series; after failed: the message.
  const SeriesMap& result() const { return result_; }
  const QString& errorText() const { return error_; }

 signals:
  void progress(double fraction);
  void finished();
  void failed(const QString& message);
  // After finished or failed.
  void done();

 private:
  QByteArray bytes_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  SeriesMap result_;
  QString error_;
  bool done_ = false;
  bool started_ = false;
};

// Parses on a worker; throws LogParseError("Could not parse log: ...") on failure.
QCoro::Task<SeriesMap> parseSemicolonLogWithProgress(QByteArray bytes, std::function<void(double)> onProgress = {});

}  // namespace oskro
