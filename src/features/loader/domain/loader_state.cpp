/*
 * Renders loader states and events as debug text and implements the log lines that states share.
 * LogLines keeps one vector behind a shared pointer plus its own count, so each copy sees only the
 * first size_ entries even after another copy has pushed more onto the same vector. Appending
 * reuses the vector while this copy's count still matches the vector's length and branches off
 * into a new vector otherwise. The toString functions visit the variants and print each
 * alternative with its fields, turning absent optional values into "null".
 */
#include "features/loader/domain/loader_state.h"

#include "core/utils/number_text.h"

namespace oskro {

// Starts a fresh vector holding the given lines, so the new log shares nothing with any other.
LogLines::LogLines(std::initializer_list<QString> lines)
    : lines_(std::make_shared<std::vector<QString>>(lines)), size_(static_cast<qsizetype>(lines.size())) {}

// Example: A holds 3 lines in a vector of length 3; B = A.appended("x") pushes onto the same
// vector (now 4) and counts 4, while A still counts 3. C = A.appended("y") then finds length 4
// against count 3, copies the first 3 lines and pushes "y", leaving B's fourth line untouched.
LogLines LogLines::appended(QString line) const {
  LogLines out = *this;
  // A default-built log has no vector yet, so its first line creates one.
  if (!out.lines_) {
    out.lines_ = std::make_shared<std::vector<QString>>();
  } else if (static_cast<qsizetype>(out.lines_->size()) != size_) {
    // Another state appended to the shared lines already: this one branches off.
    out.lines_ = std::make_shared<std::vector<QString>>(lines_->begin(), lines_->begin() + size_);
  }
  out.lines_->push_back(std::move(line));
  out.size_ = size_ + 1;
  return out;
}

// Copies only the visible prefix, never lines that later copies appended to the shared vector.
QStringList LogLines::toList() const {
  QStringList out;
  out.reserve(size_);
  for (qsizetype i = 0; i < size_; ++i) out << at(i);
  return out;
}

// Equal counts over the same vector mean the same prefix, so the line-by-line comparison runs only
// for logs built apart.
bool LogLines::operator==(const LogLines& other) const {
  if (size_ != other.size_) return false;
  if (lines_ == other.lines_) return true;
  for (qsizetype i = 0; i < size_; ++i)
    if (at(i) != other.at(i)) return false;
  return true;
}

QString toString(LoaderStatus status) {
  switch (status) {
    case LoaderStatus::idle: return QStringLiteral("LoaderStatus.idle");
    case LoaderStatus::enteringBootloader: return QStringLiteral("LoaderStatus.enteringBootloader");
    case LoaderStatus::startingUploading: return QStringLiteral("LoaderStatus.startingUploading");
    case LoaderStatus::waitingResponseFromServer: return QStringLiteral("LoaderStatus.waitingResponseFromServer");
  }
  return {};
}

namespace {

// Absent values print as "null"; lists print as "[a, b]".
QString text(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString text(const std::optional<int>& value) { return value ? QString::number(*value) : QStringLiteral("null"); }
QString text(const std::optional<double>& value) { return value ? doubleText(*value) : QStringLiteral("null"); }
QString text(const QStringList& values) { return "[" + values.join(", ") + "]"; }

// The first arg call fills %1 through %9; the second fills %10, the lowest placeholder left.
QString loadedFields(const LoaderLoaded& s) {
  return QStringLiteral("status: %1, deviceMode: %2, logs: %3, serverVersions: %4, selectedVersion: %5, "
                        "currentFirmware: %6, progress: %7, total: %8, remaining: %9, errorMessage: %10")
      .arg(toString(s.status), toString(s.deviceMode), text(s.logs.toList()), text(s.serverVersions),
           text(s.selectedVersion), s.currentFirmware, text(s.progress), text(s.total), text(s.remaining))
      .arg(text(s.errorMessage));
}

}  // namespace

// The eulaDialog form nests the full text of the loaded state it covers.
QString toString(const LoaderState& state) {
  return std::visit(
      [](const auto& s) -> QString {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, LoaderInitial>) return QStringLiteral("LoaderState.initial()");
        if constexpr (std::is_same_v<S, LoaderLoading>) return QStringLiteral("LoaderState.loading()");
        if constexpr (std::is_same_v<S, LoaderError>) return "LoaderState.error(message: " + s.message + ")";
        if constexpr (std::is_same_v<S, LoaderLoaded>) return "LoaderState.loaded(" + loadedFields(s) + ")";
        if constexpr (std::is_same_v<S, LoaderEulaDialog>)
          return "LoaderState.eulaDialog(htmlText: " + s.htmlText + ", previous: " +
                 toString(LoaderState(s.previous)) + ")";
        return {};
      },
      state);
}

// Only uploadProgress and sendPing print numbers; the progress goes through doubleText.
QString toString(const LoaderEvent& event) {
  return std::visit(
      [](const auto& e) -> QString {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ConnectToServer>) return QStringLiteral("LoaderEvent.connectToServer()");
        if constexpr (std::is_same_v<E, SelectVersion>) return "LoaderEvent.selectVersion(version: " + e.version + ")";
        if constexpr (std::is_same_v<E, UploadFirmwareFromServer>)
          return QStringLiteral("LoaderEvent.uploadFirmwareFromServer()");
        if constexpr (std::is_same_v<E, SendPing>) return QStringLiteral("LoaderEvent.sendPing(seqNo: %1)").arg(e.seqNo);
        if constexpr (std::is_same_v<E, AppendLog>) return "LoaderEvent.appendLog(message: " + e.message + ")";
        if constexpr (std::is_same_v<E, AcceptEula>) return QStringLiteral("LoaderEvent.acceptEula()");
        if constexpr (std::is_same_v<E, DeclineEula>) return QStringLiteral("LoaderEvent.declineEula()");
        if constexpr (std::is_same_v<E, UploadProgress>)
          return QStringLiteral("LoaderEvent.uploadProgress(progress: %1, remaining: %2, total: %3)")
              .arg(doubleText(e.progress))
              .arg(e.remaining)
              .arg(e.total);
        if constexpr (std::is_same_v<E, UploadDone>) return QStringLiteral("LoaderEvent.uploadDone()");
        if constexpr (std::is_same_v<E, ClearLogs>) return QStringLiteral("LoaderEvent.clearLogs()");
        if constexpr (std::is_same_v<E, CancelUpload>) return QStringLiteral("LoaderEvent.cancelUpload()");
        return {};
      },
      event);
}

}  // namespace oskro
