#include "features/can_dump/data/candump_import_service.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QThread>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "core/platform/huge_pages.h"

namespace oskro {

namespace {

// White space that separates and trims: what the dump forms call white space, with the
// byte-order mark among it.
inline bool isSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
// Trimming also takes the next-line character, which is Unicode white space too.
inline bool isTrimmed(char32_t c) { return isSpace(c) || c == 0x85; }
inline bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}
inline bool isHex(char32_t c) { return hexValue(c) >= 0; }

// A run of characters of one line: bytes of an ASCII line, or code points of any other.
template <typename C>
struct Span {
  const C* p = nullptr;
  qsizetype n = 0;
  char32_t operator[](qsizetype i) const { return char32_t(p[i]); }
  qsizetype size() const { return n; }
  bool empty() const { return n == 0; }
  Span mid(qsizetype from, qsizetype count) const { return Span{p + from, count}; }
  Span mid(qsizetype from) const { return Span{p + from, n - from}; }
};

template <typename C>
bool allOf(Span<C> s, bool (*pred)(char32_t)) {
  for (qsizetype i = 0; i < s.size(); ++i)
    if (!pred(s[i])) return false;
  return true;
}

// \(?\d+(?:\.\d+)?\)?  — the digits part returned in `digits`.
template <typename C>
bool matchTime(Span<C> s, Span<C>& digits) {
  qsizetype b = 0, e = s.size();
  if (b < e && s[b] == '(') ++b;
  if (e > b && s[e - 1] == ')') --e;
  qsizetype i = b;
  while (i < e && isDigit(s[i])) ++i;
  if (i == b) return false;
  if (i < e) {
    if (s[i] != '.') return false;
    const qsizetype f = ++i;
    while (i < e && isDigit(s[i])) ++i;
    if (i == f || i != e) return false;
  }
  digits = s.mid(b, e - b);
  return true;
}

// A real from ASCII text; 0 when it does not read or is not a finite number.
template <typename C>
double readReal(Span<C> s, bool allowSignAndWords) {
  char buffer[128];
  qsizetype n = 0;
  qsizetype i = 0;
  if (allowSignAndWords && i < s.size() && s[i] == '+') ++i;
  if (s.size() - i >= qsizetype(sizeof buffer)) {
    // Very long digit runs: only their magnitude matters, so an overlong text is unreadable
    // unless it is a plain run of digits (then its value is beyond any time of interest).
    return 0;
  }
  for (; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (c >= 0x80) return 0;
    buffer[n++] = char(c);
  }
  double value = 0;
  const auto r = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != buffer + n || !std::isfinite(value)) return 0;
  return value;
}

// The trailing decimal digits; 0 without any or beyond the range of an int.
template <typename C>
int trailingNumber(Span<C> s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isTrimmed(s[b])) ++b;
  while (e > b && isTrimmed(s[e - 1])) --e;
  qsizetype i = e;
  while (i > b && isDigit(s[i - 1])) --i;
  if (i == e) return 0;
  long long value = 0;
  for (qsizetype k = i; k < e; ++k) {
    value = value * 10 + (s[k] - '0');
    if (value > std::numeric_limits<int>::max()) return 0;
  }
  return int(value);
}

struct Identifier {
  std::uint32_t value = 0;
  bool extended = false;
};

// The identifier from its hexadecimal digits (others ignored); none without a digit or beyond
// 32 bits. More than three digits make it extended, whatever the value.
template <typename C>
std::optional<Identifier> readIdentifier(Span<C> s) {
  qsizetype digits = 0;
  std::uint64_t value = 0;
  bool overflow = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const int h = hexValue(s[i]);
    if (h < 0) continue;
    ++digits;
    value = (value << 4) | std::uint64_t(h);
    if (value > 0xFFFFFFFFull) overflow = true;
  }
  if (digits == 0 || overflow) return std::nullopt;
  return Identifier{std::uint32_t(value), digits > 3};
}

// Bytes from the hexadecimal digits of one or more runs (others ignored), an odd count padded.
template <typename C>
void appendPayload(QVarLengthArray<char, 64>& out, int& pendingNibble, Span<C> s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const int h = hexValue(s[i]);
    if (h < 0) continue;
    if (pendingNibble < 0) {
      pendingNibble = h;
    } else {
      out.append(char((pendingNibble << 4) | h));
      pendingNibble = -1;
    }
  }
}
inline void finishPayload(QVarLengthArray<char, 64>& out, int pendingNibble) {
  if (pendingNibble >= 0) out.append(char(pendingNibble << 4));
}

template <typename C>
std::optional<CanFrame> buildFrame(int bus, const QVarLengthArray<char, 64>& payload, bool fd, Span<C> idText,
                                   double time) {
  const auto id = readIdentifier(idText);
  if (!id) return std::nullopt;
  return CanFrame::make(bus, id->value, id->extended, time, QByteArrayView(payload.constData(), payload.size()),
                        false, fd);
}

template <typename C>
std::optional<CanFrame> parseSpan(Span<C> line) {
  qsizetype b = 0, e = line.size();
  while (b < e && isTrimmed(line[b])) ++b;
  while (e > b && isTrimmed(line[e - 1])) --e;
  line = line.mid(b, e - b);
  if (line.empty() || line[0] == '#') return std::nullopt;

  // Words: runs between white space; the first four are kept with the start of the fourth.
  Span<C> words[3];
  qsizetype wordCount = 0;
  qsizetype fourthStart = -1;
  {
    qsizetype i = 0;
    while (i < line.size()) {
      while (i < line.size() && isSpace(line[i])) ++i;
      if (i >= line.size()) break;
      const qsizetype start = i;
      while (i < line.size() && !isSpace(line[i])) ++i;
      if (wordCount < 3) words[wordCount] = line.mid(start, i - start);
      else if (wordCount == 3) fourthStart = start;
      ++wordCount;
      if (wordCount > 3) break;  // the rest is read by forms B and C themselves
    }
  }
  if (wordCount < 3) return std::nullopt;
  QVarLengthArray<char, 64> payload;

  if (wordCount == 3) {
    // Our own line of a frame without data: "0.500000 0 7FF" with an optional "#1"/"#0".
    const Span<C> t = words[0];
    const qsizetype dot = t.size() - 7;
    if (dot > 0 && t[dot] == '.' && allOf(t.mid(0, dot), isDigit) && allOf(t.mid(dot + 1), isDigit) &&
        allOf(words[1], isDigit)) {
      Span<C> id = words[2];
      if (id.size() > 2 && id[id.size() - 2] == '#' && (id[id.size() - 1] == '1' || id[id.size() - 1] == '0'))
        id = id.mid(0, id.size() - 2);
      if (!id.empty() && allOf(id, isHex)) {
        return buildFrame(trailingNumber(words[1]), payload, false, id, readReal(t, false));
      }
    }
    // Form A: (ts) iface id#payload or id##Fpayload.
    Span<C> digits;
    if (!matchTime(words[0], digits)) return std::nullopt;
    const Span<C> rest = words[2];
    qsizetype i = 0;
    while (i < rest.size() && isHex(rest[i])) ++i;
    if (i == 0 || i >= rest.size() || rest[i] != '#') return std::nullopt;
    const Span<C> id = rest.mid(0, i);
    const bool fd = i + 1 < rest.size() && rest[i + 1] == '#';
    Span<C> data = rest.mid(i + (fd ? 2 : 1));
    if (!allOf(data, isHex)) return std::nullopt;
    if (fd && !data.empty()) data = data.mid(1);  // the flags digit
    int nibble = -1;
    appendPayload(payload, nibble, data);
    finishPayload(payload, nibble);
    return buildFrame(trailingNumber(words[1]), payload, fd, id, readReal(digits, false));
  }

  // Form B: ts iface id [len] 11 22 33
  Span<C> digits;
  if (matchTime(words[0], digits) && allOf(words[2], isHex) && line[fourthStart] == '[') {
    qsizetype i = fourthStart + 1;
    const qsizetype lenStart = i;
    while (i < line.size() && isDigit(line[i])) ++i;
    bool ok = i > lenStart && i < line.size() && line[i] == ']';
    if (ok) {
      ++i;
      while (i < line.size() && isSpace(line[i])) ++i;
      const qsizetype dataStart = i;
      while (i < line.size()) {
        if (i + 1 >= line.size() || !isHex(line[i]) || !isHex(line[i + 1])) {
          ok = false;
          break;
        }
        i += 2;
        while (i < line.size() && isSpace(line[i])) ++i;
      }
      if (ok) {
        int nibble = -1;
        appendPayload(payload, nibble, line.mid(dataStart));
        finishPayload(payload, nibble);
        return buildFrame(trailingNumber(words[1]), payload, false, words[2], readReal(digits, false));
      }
    }
  }

  // Form C: words by white space.
  const Span<C> w0 = words[0];
  QVarLengthArray<C, 64> timeText;
  for (qsizetype i = 0; i < w0.size(); ++i)
    if (w0[i] != '(' && w0[i] != ')') timeText.append(w0.p[i]);
  const double time = readReal(Span<C>{timeText.constData(), timeText.size()}, true);
  const Span<C> w2 = words[2];
  qsizetype hash = 0;
  while (hash < w2.size() && w2[hash] != '#') ++hash;
  bool fd = false;
  for (qsizetype i = 0; i + 1 < w2.size(); ++i)
    if (w2[i] == '#' && w2[i + 1] == '#') fd = true;
  int nibble = -1;
  appendPayload(payload, nibble, line.mid(fourthStart));
  finishPayload(payload, nibble);
  return buildFrame(trailingNumber(words[1]), payload, fd, w2.mid(0, hash), time);
}

bool isAscii(QByteArrayView bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::optional<CanFrame> CandumpImportService::_parseLine(QByteArrayView utf8Line) {
  if (isAscii(utf8Line)) return parseSpan(Span<char>{utf8Line.data(), utf8Line.size()});
  return _parseLine(QStringView(QString::fromUtf8(utf8Line)));
}

std::optional<CanFrame> CandumpImportService::_parseLine(QStringView line) {
  const QList<uint> points = line.toUcs4();
  return parseSpan(Span<uint>{points.constData(), points.size()});
}

QByteArray CandumpImportService::_hexToBytes(QStringView text) {
  QVarLengthArray<char, 64> out;
  int nibble = -1;
  for (QChar c : text) {
    const int h = hexValue(c.unicode());
    if (h < 0) continue;
    if (nibble < 0) nibble = h;
    else {
      out.append(char((nibble << 4) | h));
      nibble = -1;
    }
  }
  finishPayload(out, nibble);
  return QByteArray(out.constData(), out.size());
}

int CandumpImportService::_parseCanId(QStringView name) {
  const QList<uint> points = name.toUcs4();
  return trailingNumber(Span<uint>{points.constData(), points.size()});
}

namespace {

// Calls `each(start, length)` for every line, blank and comment lines too; a final line break
// does not start another line.
template <typename F>
void forEachLine(QByteArrayView text, F&& each) {
  const char* p = text.data();
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (c != '\n' && c != '\r') continue;
    each(start, i - start);
    if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) each(start, n - start);
}

}  // namespace

std::vector<CanFrame> CandumpImportService::loadFromTextWithProgress(QByteArrayView text,
                                                                     const Progress& progress) const {
  // The lines are counted first (for the progress and the room of the frames) and then read:
  // a list of line bounds would be one more large block to fill, for a pass that is cheap.
  qsizetype count = 0;
  forEachLine(text, [&count](qsizetype, qsizetype) { ++count; });

  std::vector<CanFrame> frames;
  frames.reserve(std::size_t(count));
  platform::adviseHugePages(frames.data(), frames.capacity() * sizeof(CanFrame));
  const char* p = text.data();
  const qsizetype step = std::clamp<qsizetype>(count / 200, 1, 5000);
  qsizetype i = 0;
  forEachLine(text, [&](qsizetype start, qsizetype length) {
    if (auto frame = _parseLine(QByteArrayView(p + start, length))) frames.push_back(std::move(*frame));
    if (progress && (i % step == 0 || i == count - 1)) progress(double(i + 1) / double(count));
    ++i;
  });
  return frames;
}

namespace {

// Carries progress from the worker to the caller's event loop. It is deleted on its own thread,
// whichever side lets go of it last.
class ProgressRelay : public QObject {
 public:
  explicit ProgressRelay(std::function<void(double)> callback) : callback_(std::move(callback)) {}
  void post(double fraction) {
    QMetaObject::invokeMethod(
        this, [this, fraction] { if (callback_) callback_(fraction); }, Qt::QueuedConnection);
  }

 private:
  std::function<void(double)> callback_;
};

struct ParseOutcome {
  std::vector<CanFrame> frames;
  std::optional<std::string> failure;
};

}  // namespace

QCoro::Task<std::vector<CanFrame>> parseCandumpBytesWithProgress(QByteArray bytes,
                                                                 std::function<void(double)> progress) {
  std::shared_ptr<ProgressRelay> relay(new ProgressRelay(std::move(progress)),
                                       [](ProgressRelay* r) { r->deleteLater(); });
  QFuture<ParseOutcome> future = QtConcurrent::run([bytes = std::move(bytes), relay]() {
    ParseOutcome outcome;
    try {
      outcome.frames =
          CandumpImportService().loadFromTextWithProgress(bytes, [&relay](double fraction) { relay->post(fraction); });
    } catch (const std::exception& e) {
      outcome.frames.clear();
      outcome.failure = std::string("Could not parse dump: ") + e.what();
    } catch (...) {
      outcome.frames.clear();
      outcome.failure = std::string("Could not parse dump: unknown error");
    }
    return outcome;
  });
  ParseOutcome outcome = co_await future;
  // Progress posted by the worker reaches the caller before the result does.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (outcome.failure) throw CandumpParseError("Exception: " + *outcome.failure);
  co_return std::move(outcome.frames);
}

}  // namespace oskro
