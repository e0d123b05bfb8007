/*
 * Formats CAN frames as capture lines and writes them to one session file through an in-memory
 * buffer. beginSession ends any open session, picks a file name not yet taken and starts a
 * one-second timer. writeFrame appends lines to pending_. flushNow empties pending_ to the file
 * and flushes it, on each timer tick or once pending_ reaches kFlushBytes. A failed write or flush
 * goes through fail, which drops the buffer and the file and sets closed_, so frames are ignored
 * until the next beginSession; endSession shuts down the same way but without reporting errors.
 */
#include "features/can_dump/data/candump_log_service.h"

#include <QDir>
#include <QFile>
#include <charconv>
#include <chrono>
#include <stdexcept>

#include "core/base/timing.h"
#include "core/storage/storage_paths.h"

namespace oskro {

namespace {

// Upper-case digits indexed by a nibble value; used for identifiers and for data bytes.
constexpr char kHex[] = "0123456789ABCDEF";

// Collects digits least significant first (eight fit any 32-bit value), pads with leading zeros up
// to minDigits, then emits them in reverse: 0xABC with 8 gives "00000ABC", 0x1234 with 3 gives
// "1234", and 0 with 3 gives "000" because the do-while always yields one digit.
void appendHex(QByteArray& out, std::uint32_t value, int minDigits) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < minDigits; ++i) out.append('0');
  while (n > 0) out.append(digits[--n]);
}

}  // namespace

// The timer runs only between beginSession and endSession or fail, so ticks never reach a closed
// file.
CandumpLogService::CandumpLogService(QObject* parent) : QObject(parent) {
  connect(&flushTimer_, &QTimer::timeout, this, [this] { flushNow(); });
}

// flushNow can call fail, which resets sink_, hence the second check before closing.
CandumpLogService::~CandumpLogService() {
  if (sink_) {
    flushNow();
    if (sink_) sink_->close();
  }
}

QString CandumpLogService::_ts() { return timing::now().toString(QStringLiteral("yyyy.MM.dd-HHmmss")); }

QString CandumpLogService::captureFolder() { return QDir(getZelvoDocumentsDir()).filePath(QStringLiteral("candump")); }

QString CandumpLogService::filePath() const { return sink_ ? sink_->fileName() : QString(); }

// The space after the identifier is always written, so a frame without data ends in " \n"; the bus
// is decimal and the time is fixed-point with six decimals.
void CandumpLogService::appendLine(QByteArray& out, const CanFrame& frame) {
  char number[64];
  auto r = std::to_chars(number, number + sizeof number, frame.timestamp, std::chars_format::fixed, 6);
  out.append(number, r.ptr - number);
  out.append(' ');
  r = std::to_chars(number, number + sizeof number, frame.canId);
  out.append(number, r.ptr - number);
  out.append(' ');
  appendHex(out, frame.msgId, frame.isExtended ? 8 : 3);
  if (frame.isFd) out.append(frame.isBrs ? "#1" : "#0", 2);
  out.append(' ');
  for (std::uint8_t byte : frame.data) {
    out.append(kHex[byte >> 4]);
    out.append(kHex[byte & 0xF]);
  }
  out.append('\n');
}

QByteArray CandumpLogService::formatLine(const CanFrame& frame) {
  QByteArray line;
  appendLine(line, frame);
  return line;
}

// The loop tries the stem, then "-1" up to "-999"; NewOnly refuses an existing file, and a refusal
// where the file does not exist is some other error that throws at once. If it throws, sink_ is
// still empty after endSession, so no session is open.
QCoro::Task<> CandumpLogService::beginSession() {
  co_await endSession();
  const QString folder = getCandumpPath();  // throws when it cannot be made
  const QString stem = QDir(folder).filePath(QStringLiteral("can-") + _ts());
  auto file = std::make_unique<QFile>();
  for (int n = 0;; ++n) {
    file->setFileName(stem + (n == 0 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".candump"));
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    if (!file->exists() || n >= 999) {
      throw std::runtime_error(
          QStringLiteral("Cannot open %1: %2").arg(file->fileName(), file->errorString()).toStdString());
    }
  }
  sink_ = std::move(file);
  // Reset only once the file is open, so writeFrame stays a no-op after a failed begin.
  closed_ = false;
  pending_.clear();
  timing::start(flushTimer_, std::chrono::milliseconds(1000));
}

void CandumpLogService::writeFrame(const CanFrame& frame) {
  if (closed_ || !sink_) return;
  appendLine(pending_, frame);
  // Size-triggered flush at 64 KiB; smaller amounts wait for the timer.
  if (pending_.size() >= kFlushBytes) flushNow();
}

// A short write counts as failure. Returns false when no file is open or after fail has run.
bool CandumpLogService::flushNow() {
  if (!sink_) return false;
  if (!pending_.isEmpty()) {
    const qint64 written = sink_->write(pending_);
    if (written != pending_.size()) {
      fail(QStringLiteral("Cannot write %1: %2").arg(sink_->fileName(), sink_->errorString()));
      return false;
    }
    pending_.clear();
  }
  if (!sink_->flush()) {
    fail(QStringLiteral("Cannot write %1: %2").arg(sink_->fileName(), sink_->errorString()));
    return false;
  }
  return true;
}

// The state is reset before the signal is emitted, so listeners already see isOpen() false and
// isClosed() true.
void CandumpLogService::fail(const QString& reason) {
  flushTimer_.stop();
  pending_.clear();
  if (sink_) sink_->close();
  sink_.reset();
  closed_ = true;
  emit sessionFailed(reason);
}

// closed_ is set first, so writeFrame stops even when no file was open; write and flush results
// are ignored here.
QCoro::Task<> CandumpLogService::endSession() {
  closed_ = true;
  flushTimer_.stop();
  if (!sink_) co_return;
  std::unique_ptr<QFile> taken;
  if (!pending_.isEmpty()) sink_->write(pending_);  // failures while ending are ignored
  pending_.clear();
  taken = std::move(sink_);
  taken->flush();
  taken->close();
}

// Uses captureFolder rather than getCandumpPath, so listing never creates the folder. Entries of
// any kind, directories included, pass if their lower-cased path ends in ".candump".
QCoro::Task<QList<QFileInfo>> CandumpLogService::listCandumpFiles() const {
  QList<QFileInfo> out;
  const QDir dir(captureFolder());
  if (!dir.exists()) co_return out;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo& entry : entries) {
    if (entry.filePath().toLower().endsWith(QStringLiteral(".candump"))) out.append(entry);
  }
  co_return out;
}

}  // namespace oskro
