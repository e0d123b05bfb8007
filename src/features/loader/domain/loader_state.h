/*
 * Declares the loader page's state and event types and the log they share. A state is one of five
 * alternatives: initial, loading, error with its message, loaded with everything the page shows,
 * or the agreement dialog laid over a loaded state. Events are small value structs gathered into
 * one variant that the holder receives. LoaderLoaded changes by copy through withStatus and
 * withLog, and withLog extends the log through LogLines' sharing append.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "link/device_repository.h"

namespace oskro {

// The loader's visible log, oldest first. Appending shares the lines already held with the
// state it came from, so a long upload does not copy its whole log for every line.
class LogLines {
 public:
  // An empty log holds no vector until the first append.
  LogLines() = default;
  LogLines(std::initializer_list<QString> lines);

  qsizetype size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  // The index must be below size(); lines past this log's count may belong to other copies.
  const QString& at(qsizetype index) const { return (*lines_)[static_cast<std::size_t>(index)]; }
  // Requires a non-empty log.
  const QString& last() const { return at(size_ - 1); }
  LogLines appended(QString line) const;
  QStringList toList() const;
  bool operator==(const LogLines& other) const;

 private:
  // Shared with the states this log was appended from or to.
  std::shared_ptr<std::vector<QString>> lines_;
  // The number of leading vector entries that belong to this log.
  qsizetype size_ = 0;
};

enum class LoaderStatus { idle, enteringBootloader, startingUploading, waitingResponseFromServer };
QString toString(LoaderStatus status);

struct LoaderInitial {
  bool operator==(const LoaderInitial&) const = default;
};
struct LoaderLoading {
  bool operator==(const LoaderLoading&) const = default;
};
struct LoaderError {
  QString message;
  bool operator==(const LoaderError&) const = default;
};

struct LoaderLoaded {
  // The screen disables uploading and shows its overlay for every status but idle.
  LoaderStatus status = LoaderStatus::idle;
  DeviceMode deviceMode = DeviceMode::application;
  LogLines logs;
  QStringList serverVersions;
  // May be absent or missing from serverVersions; the screen then shows the first server version.
  std::optional<QString> selectedVersion;
  QString currentFirmware;
  // Read by the overlay as a fraction: 0.5 shows "50%", and 1.0 or more hides the overlay.
  std::optional<double> progress;
  std::optional<int> total;
  // Units still to send; the overlay shows total minus remaining as sent.
  std::optional<int> remaining;
  // The screen opens an error dialog when this is non-empty and differs from the one it showed
  // last.
  std::optional<QString> errorMessage;

  bool operator==(const LoaderLoaded&) const = default;
  LoaderLoaded withStatus(LoaderStatus value) const {
    LoaderLoaded copy = *this;
    copy.status = value;
    return copy;
  }
  LoaderLoaded withLog(QString line) const {
    LoaderLoaded copy = *this;
    copy.logs = logs.appended(std::move(line));
    return copy;
  }
};

struct LoaderEulaDialog {
  QString htmlText;
  // The loaded state drawn beneath the dialog while it is open.
  LoaderLoaded previous;
  bool operator==(const LoaderEulaDialog&) const = default;
};

using LoaderState = std::variant<LoaderInitial, LoaderLoading, LoaderError, LoaderLoaded, LoaderEulaDialog>;

// "LoaderState.loaded(status: LoaderStatus.idle, ...)".
QString toString(const LoaderState& state);

// Events of the loader holder.
struct ConnectToServer {
  bool operator==(const ConnectToServer&) const = default;
};
struct SelectVersion {
  QString version;
  bool operator==(const SelectVersion&) const = default;
};
struct UploadFirmwareFromServer {
  bool operator==(const UploadFirmwareFromServer&) const = default;
};
struct SendPing {
  // The screen fills it with whole ping-interval seconds since pinging started.
  int seqNo = 0;
  bool operator==(const SendPing&) const = default;
};
struct AppendLog {
  QString message;
  bool operator==(const AppendLog&) const = default;
};
struct AcceptEula {
  bool operator==(const AcceptEula&) const = default;
};
struct DeclineEula {
  bool operator==(const DeclineEula&) const = default;
};
struct UploadProgress {
  double progress = 0;
  int remaining = 0;
  int total = 0;
  bool operator==(const UploadProgress&) const = default;
};
struct UploadDone {
  bool operator==(const UploadDone&) const = default;
};
struct ClearLogs {
  bool operator==(const ClearLogs&) const = default;
};
struct CancelUpload {
  bool operator==(const CancelUpload&) const = default;
};

using LoaderEvent = std::variant<ConnectToServer, SelectVersion, UploadFirmwareFromServer, SendPing, AppendLog,
                                 AcceptEula, DeclineEula, UploadProgress, UploadDone, ClearLogs, CancelUpload>;

// "LoaderEvent.sendPing(seqNo: 4)".
QString toString(const LoaderEvent& event);

}  // namespace oskro

// Lets LoaderState be held in a QVariant.
Q_DECLARE_METATYPE(oskro::LoaderState)
