#include "features/datalogger/data/semicolon_log_parser.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace oskro {

namespace {

struct Span {
  const char* p;
  qsizetype n;
  bool empty() const { return n <= 0; }
  bool startsWith(char c) const { return n > 0 && p[0] == c; }
};

// The code point that starts at p (malformed: -1), and its byte length.
char32_t decodeAt(const unsigned char* p, qsizetype n, int& len) {
  const unsigned char c = p[0];
  if (c < 0x80) { len = 1; return c; }
  if ((c & 0xE0) == 0xC0 && n >= 2 && (p[1] & 0xC0) == 0x80) { len = 2; return ((c & 0x1F) << 6) | (p[1] & 0x3F); }
  if ((c & 0xF0) == 0xE0 && n >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    len = 3;
    return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  len = 1;
  return 0xFFFFFFFF;
}

bool isSpace(char32_t u) {
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
         u == 0xFEFF;
}

// White space of both ends, the byte-order mark included.
Span trim(Span s) {
  auto* p = reinterpret_cast<const unsigned char*>(s.p);
  qsizetype b = 0, e = s.n;
  while (b < e) {
    if (p[b] < 0x80) {
      if (p[b] == ' ' || (p[b] >= 0x09 && p[b] <= 0x0D)) { ++b; continue; }
      break;
    }
    int len = 1;
    const char32_t u = decodeAt(p + b, e - b, len);
    if (!isSpace(u)) break;
    b += len;
  }
  while (e > b) {
    const unsigned char c = p[e - 1];
    if (c < 0x80) {
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) { --e; continue; }
      break;
    }
    // Step back to the lead byte (at most 3 bytes).
    qsizetype start = e - 1;
    while (start > b && e - start < 3 && (p[start] & 0xC0) == 0x80) --start;
    int len = 1;
    const char32_t u = decodeAt(p + start, e - start, len);
    if (start + len != e || !isSpace(u)) break;
    e = start;
  }
  return {s.p + b, e - b};
}

template <class F>
void splitFields(Span line, F&& each) {
  const char* p = line.p;
  const char* end = line.p + line.n;
  int index = 0;
  for (;;) {
    const char* semi = static_cast<const char*>(memchr(p, ';', static_cast<std::size_t>(end - p)));
    if (!semi) {
      each(index, Span{p, end - p});
      return;
    }
    each(index++, Span{p, semi - p});
    p = semi + 1;
  }
}

// An optional sign and decimal digits; none beyond 64 bits.
std::optional<qint64> parseWhole(Span s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  const char* p = s.p;
  const char* end = s.p + s.n;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return std::nullopt;
  quint64 magnitude = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    if (magnitude > (std::numeric_limits<quint64>::max() - 9) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<quint64>(*p - '0');
  }
  if (negative) {
    if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
    return static_cast<qint64>(0 - magnitude);
  }
  if (magnitude > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
  return static_cast<qint64>(magnitude);
}

// A decimal real with "." (optional sign, fraction and exponent), "NaN" or "Infinity".
std::optional<double> parseReal(Span s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  const char* p = s.p;
  const char* end = s.p + s.n;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const std::string_view rest(p, static_cast<std::size_t>(end - p));
  if (rest == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (rest == "Infinity") return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (rest.empty() || !((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.')) return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; read it the long way for the right infinity or zero.
    value = std::strtod(std::string(rest).c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

bool equalsLowerAscii(Span s, std::string_view word) {
  if (s.n != static_cast<qsizetype>(word.size())) return false;
  for (qsizetype i = 0; i < s.n; ++i) {
    char c = s.p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

bool containsLowerAscii(Span s, std::string_view word) {
  const auto n = static_cast<qsizetype>(word.size());
  for (qsizetype i = 0; i + n <= s.n; ++i)
    if (equalsLowerAscii(Span{s.p + i, n}, word)) return true;
  return false;
}

QString textOf(Span s) { return QString::fromUtf8(s.p, s.n); }

// Field `index` of a line, or a null span when the line has fewer fields.
Span fieldAt(Span line, int index) {
  const char* p = line.p;
  const char* end = line.p + line.n;
  for (int k = 0; k < index; ++k) {
    const char* semi = static_cast<const char*>(memchr(p, ';', static_cast<std::size_t>(end - p)));
    if (!semi) return {nullptr, 0};
    p = semi + 1;
  }
  const char* semi = static_cast<const char*>(memchr(p, ';', static_cast<std::size_t>(end - p)));
  return {p, (semi ? semi : end) - p};
}

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The common cell: an optional sign, at most 15 decimal digits and at most one ".", ending at
// the end or at ";". Its value is then exact in a double and one correctly rounded division
// gives what the full reader gives. Returns where the cell ends, or null for any other cell
// (the empty one too), which goes to the full reader.
inline const char* readPlainReal(const char* p, const char* end, double& out) {
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '-' || *q == '+')) {
    negative = *q == '-';
    ++q;
  }
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;
  for (; q < end; ++q) {
    const unsigned d = static_cast<unsigned>(*q - '0');
    if (d < 10) {
      mantissa = mantissa * 10 + d;
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (*q == '.' && fraction < 0) {
      fraction = 0;
    } else {
      break;
    }
  }
  if (digits == 0 || digits > 15 || (q < end && *q != ';')) return nullptr;
  double value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPow10[fraction];
  out = negative ? -value : value;
  return q;
}

constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max() / 1000;

}  // namespace

SeriesMap parseSemicolonLogSync(QByteArrayView text, const std::function<void(double)>& onProgress) {
  // 1. Lines, trimmed, empty ones dropped.
  std::vector<Span> lines;
  {
    const char* p = text.data();
    const char* end = p + text.size();
    const char* start = p;
    while (p < end) {
      const char c = *p;
      if (c == '\n' || c == '\r') {
        const Span line = trim({start, p - start});
        if (!line.empty()) lines.push_back(line);
        if (c == '\r' && p + 1 < end && p[1] == '\n') ++p;
        start = p + 1;
      }
      ++p;
    }
    const Span line = trim({start, end - start});
    if (!line.empty()) lines.push_back(line);
  }
  SeriesMap result;
  const qsizetype n = static_cast<qsizetype>(lines.size());
  if (n == 0) return result;

  // 2. The header line.
  qsizetype headerIndex = -1;
  for (qsizetype i = 0; i < n && headerIndex < 0; ++i)
    if (lines[static_cast<std::size_t>(i)].n >= 2 && lines[static_cast<std::size_t>(i)].p[0] == '#' &&
        lines[static_cast<std::size_t>(i)].p[1] == ';')
      headerIndex = i;
  const bool deviceHeader = headerIndex >= 0;
  for (qsizetype i = 0; i < n && headerIndex < 0; ++i) {
    const Span& l = lines[static_cast<std::size_t>(i)];
    if (memchr(l.p, ';', static_cast<std::size_t>(l.n)) && containsLowerAscii(l, "timestamp")) headerIndex = i;
  }
  if (headerIndex < 0) return result;

  // 3. Time column and value columns.
  int timeColumn = deviceHeader ? 1 : -1;
  std::vector<int> seriesOfColumn;  // column -> series index, -1 for none
  std::vector<QString> names;
  splitFields(lines[static_cast<std::size_t>(headerIndex)], [&](int index, Span field) {
    const Span t = trim(field);
    if (timeColumn < 0 && equalsLowerAscii(t, "timestamp")) timeColumn = index;
    seriesOfColumn.push_back(-1);
    if (index < 2 || t.empty() || (t.n == 1 && t.p[0] == 'x')) return;
    const QString name = textOf(t);
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
      names.push_back(name);
      it = names.end() - 1;
    }
    seriesOfColumn.back() = static_cast<int>(it - names.begin());
  });
  if (timeColumn < 0) throw LogParseError("No \"timestamp\" column found in header.");
  // Every value of a line has the line's stamp: the series share one time column.
  LogRowsBuilder rows(names.size(), n - headerIndex - 1);

  // 4. Lines of "^" right after the header.
  qsizetype i = headerIndex + 1;
  while (i < n && lines[static_cast<std::size_t>(i)].startsWith('^')) ++i;

  // 5-6. Samples. The arithmetic is 128-bit and the result clamped, so no file overflows it.
  std::optional<qint64> timeBase, firstTime, previous;
  __int128 offset = 0;
  const qsizetype step = std::clamp<qsizetype>(n / 200, 1, 5000);
  std::vector<Span> fields;
  const std::size_t columns = seriesOfColumn.size();
  for (; i < n; ++i) {
    if (onProgress && (i % step == 0 || i == n - 1)) onProgress(static_cast<double>(i + 1) / static_cast<double>(n));
    const Span line = lines[static_cast<std::size_t>(i)];
    if (line.startsWith('#') || line.startsWith('^')) continue;
    if (line.startsWith('$')) {
      fields.clear();
      splitFields(line, [&](int, Span f) { fields.push_back(f); });
      if (fields.size() >= 2 && !timeBase) {
        if (const auto base = parseWhole(fields[1])) timeBase = *base;
      }
      continue;
    }
    const char* end = line.p + line.n;
    const Span timeField = fieldAt(line, timeColumn);
    if (!timeField.p) continue;
    const auto t = parseWhole(timeField);
    if (!t) continue;
    if (!firstTime) firstTime = *t;
    if (previous && static_cast<__int128>(*t) < static_cast<__int128>(*previous) - 1000)
      offset += static_cast<__int128>(*previous) - *t + 1;
    const qint64 reference = timeBase ? *timeBase : *firstTime;
    __int128 ms = offset + *t - reference;
    ms = std::clamp<__int128>(ms, -kMaxMs, kMaxMs);
    rows.startRow(static_cast<qint64>(ms) * 1000);
    // Fields 0 and 1 never hold values.
    const char* p = line.p;
    for (int skip = 0; skip < 2 && p; ++skip) {
      const char* semi = static_cast<const char*>(memchr(p, ';', static_cast<std::size_t>(end - p)));
      p = semi ? semi + 1 : nullptr;
    }
    for (std::size_t c = 2; p && c < columns; ++c) {
      if (p == end || *p == ';') {  // an empty cell
        p = p < end ? p + 1 : nullptr;
        continue;
      }
      const int s = seriesOfColumn[c];
      double value = 0;
      const char* stop = readPlainReal(p, end, value);
      if (stop) {
        if (s >= 0) rows.appendReal(static_cast<std::size_t>(s), value);
      } else {
        stop = static_cast<const char*>(memchr(p, ';', static_cast<std::size_t>(end - p)));
        if (!stop) stop = end;
        if (s >= 0) {
          if (const auto v = parseReal(Span{p, stop - p})) rows.appendReal(static_cast<std::size_t>(s), *v);
        }
      }
      p = stop < end ? stop + 1 : nullptr;
    }
    previous = *t;
  }
  std::vector<LogSeries> series = rows.take();
  for (std::size_t k = 0; k < names.size(); ++k) result.insertOrAssign(names[k], std::move(series[k]));
  return result;
}

// --- background parse ------------------------------------------------------------------------

namespace {
struct Cancelled {};
}  // namespace

LogParseTask::LogParseTask(QByteArray bytes, QObject* parent) : QObject(parent), bytes_(std::move(bytes)) {}

LogParseTask::~LogParseTask() { cancel(); }

void LogParseTask::cancel() { cancelled_->store(true); }

void LogParseTask::start() {
  if (started_) return;
  started_ = true;
  QPointer<LogParseTask> self(this);
  auto cancelled = cancelled_;
  // The worker posts to a relay that lives on this thread for as long as the worker holds it;
  // the relay checks on this thread whether the task still wants the step.
  std::shared_ptr<QObject> relay(new QObject, [](QObject* o) { o->deleteLater(); });
  auto deliver = [relay, self, cancelled](auto step) {
    QMetaObject::invokeMethod(
        relay.get(),
        [self, cancelled, step = std::move(step)]() mutable {
          if (self && !cancelled->load()) step(*self);
        },
        Qt::QueuedConnection);
  };
  [[maybe_unused]] auto future = QtConcurrent::run([bytes = bytes_, cancelled, deliver]() {
    try {
      SeriesMap map = parseSemicolonLogSync(bytes, [&](double fraction) {
        if (cancelled->load()) throw Cancelled{};
        deliver([fraction](LogParseTask& t) { emit t.progress(fraction); });
      });
      // The charts' value ranges, found here once instead of on the event loop at first paint.
      for (const auto& [_, samples] : map) (void)samples.valueRange();
      if (cancelled->load()) return;
      deliver([map = std::move(map)](LogParseTask& t) mutable {
        t.result_ = std::move(map);
        t.done_ = true;
        emit t.finished();
        emit t.done();
      });
    } catch (const Cancelled&) {
    } catch (const std::exception& e) {
      const QString message = QStringLiteral("Could not parse log: ") + QString::fromUtf8(e.what());
      deliver([message](LogParseTask& t) {
        t.error_ = message;
        t.done_ = true;
        emit t.failed(message);
        emit t.done();
      });
    } catch (...) {
      deliver([](LogParseTask& t) {
        t.error_ = QStringLiteral("Could not parse log: unknown failure");
        t.done_ = true;
        emit t.failed(t.error_);
        emit t.done();
      });
    }
  });
  bytes_.clear();
}

QCoro::Task<SeriesMap> parseSemicolonLogWithProgress(QByteArray bytes, std::function<void(double)> onProgress) {
  // The task is released with deleteLater: the coroutine resumes inside the task's own signal.
  struct Later {
    void operator()(LogParseTask* t) const { t->deleteLater(); }
  };
  std::unique_ptr<LogParseTask, Later> task(new LogParseTask(std::move(bytes)));
  if (onProgress) QObject::connect(task.get(), &LogParseTask::progress, task.get(), onProgress);
  task->start();
  co_await qCoro(task.get(), &LogParseTask::done);
  if (!task->errorText().isEmpty()) throw LogParseError(task->errorText().toStdString());
  co_return task->result();
}

}  // namespace oskro
