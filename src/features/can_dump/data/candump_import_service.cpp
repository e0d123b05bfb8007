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

inline std::optional<CanFrame> buildFrame(int bus, const QVarLengthArray<char, 64>& payload, bool fd, bool brs,
                                          const Identifier& id, double time) {
  return CanFrame::make(bus, id.value, id.extended, time, QByteArrayView(payload.constData(), payload.size()), brs,
                        fd);
}

// The largest identifier of a CAN frame (29 bits). In the SocketCAN forms the bits above carry
// flags (0x20000000 marks an error frame), so a larger value is not a data frame.
constexpr std::uint32_t kMaxCanId = 0x1FFFFFFF;

// The SocketCAN bit of the flags digit after "##" that marks bit-rate switching.
constexpr int kFdFlagBrs = 0x1;

inline bool isDirectionWord(char32_t c) { return c == 'R' || c == 'T' || c == 'r' || c == 't'; }

// Form A, the SocketCAN log form: "(ts) iface id#data", "... id##Fdata" (F: the flags digit),
// optionally followed by the direction word R or T. A remote frame ("id#R", "id#R4") and an
// error frame (the error flag in the identifier) give nothing; so does a frame word of any
// other shape. Newer logs may end the data of an eight-byte classic frame in "_" and the
// length code (9 to F); it is not part of the data.
template <typename C>
std::optional<CanFrame> logForm(Span<C> time, Span<C> iface, Span<C> word, QVarLengthArray<char, 64>& payload) {
  qsizetype i = 0;
  while (i < word.size() && isHex(word[i])) ++i;
  if (i == 0 || i >= word.size() || word[i] != '#') return std::nullopt;
  const auto id = readIdentifier(word.mid(0, i));
  if (!id || id->value > kMaxCanId) return std::nullopt;
  ++i;
  const bool fd = i < word.size() && word[i] == '#';
  bool brs = false;
  Span<C> data;
  if (fd) {
    data = word.mid(i + 1);
    if (!allOf(data, isHex)) return std::nullopt;
    if (!data.empty()) {
      brs = (hexValue(data[0]) & kFdFlagBrs) != 0;
      data = data.mid(1);
    }
  } else {
    data = word.mid(i);
    qsizetype end = 0;
    while (end < data.size() && isHex(data[end])) ++end;
    if (end < data.size()) {
      // Only the length code of an eight-byte frame may follow the data.
      if (!(end == 16 && end + 2 == data.size() && data[end] == '_' && isHex(data[end + 1]))) return std::nullopt;
      data = data.mid(0, end);
    }
  }
  int nibble = -1;
  appendPayload(payload, nibble, data);
  finishPayload(payload, nibble);
  return buildFrame(trailingNumber(iface), payload, fd, brs, *id, readReal(time, false));
}

// Form B, the long form: "[(ts)] iface id [len] 11 22 33 ['.."3']". The bytes are pairs of
// hexadecimal digits, spaces between them optional; the length in brackets has two digits for a
// CAN FD frame. Without the ASCII column the data is what the line holds; with it the bytes, the
// length and the column must agree. Remote requests, error frames and anything else give
// nothing.
template <typename C>
std::optional<CanFrame> longForm(Span<C> line, qsizetype bracketStart, Span<C> iface, Span<C> idText, double time,
                                 QVarLengthArray<char, 64>& payload) {
  if (!allOf(idText, isHex)) return std::nullopt;
  const auto id = readIdentifier(idText);
  if (!id || id->value > kMaxCanId) return std::nullopt;
  qsizetype i = bracketStart + 1;
  const qsizetype lengthStart = i;
  // A length beyond any line stops growing there: it can match no line's bytes.
  constexpr qsizetype kBeyondAnyLine = qsizetype(1) << 50;
  qsizetype length = 0;
  for (; i < line.size() && isDigit(line[i]); ++i)
    if (length < kBeyondAnyLine) length = length * 10 + qsizetype(line[i] - '0');
  const qsizetype lengthDigits = i - lengthStart;
  if (lengthDigits == 0 || i >= line.size() || line[i] != ']') return std::nullopt;
  ++i;
  if (i < line.size() && !isSpace(line[i])) return std::nullopt;
  while (i < line.size() && isSpace(line[i])) ++i;
  while (i + 1 < line.size() && isHex(line[i]) && isHex(line[i + 1])) {
    payload.append(char((hexValue(line[i]) << 4) | hexValue(line[i + 1])));
    i += 2;
    while (i < line.size() && isSpace(line[i])) ++i;
  }
  if (i < line.size()) {
    // The ASCII column: one character per byte between single quotes, up to the end.
    if (line[i] != '\'' || payload.size() != length || line.size() - i != length + 2 || line[line.size() - 1] != '\'')
      return std::nullopt;
    if (!isSpace(line[i - 1])) return std::nullopt;
  }
  return buildFrame(trailingNumber(iface), payload, lengthDigits > 1, false, *id, time);
}

// Form C, the white-space form of our own captures: "ts bus id data..", the identifier word
// optionally ending in "#1"/"#0" (our mark of an FD frame, not read back) or "##" with a flags
// digit; every further word hexadecimal digits only, the words joined.
template <typename C>
std::optional<CanFrame> wordForm(Span<C> line, Span<C> timeWord, Span<C> bus, Span<C> idWord, qsizetype dataStart,
                                 QVarLengthArray<char, 64>& payload) {
  qsizetype hash = 0;
  while (hash < idWord.size() && isHex(idWord[hash])) ++hash;
  if (hash == 0) return std::nullopt;
  const Span<C> suffix = idWord.mid(hash);
  bool fd = false, brs = false;
  if (suffix.empty()) {
  } else if (suffix.size() == 2 && suffix[0] == '#' && (suffix[1] == '0' || suffix[1] == '1')) {
  } else if (suffix.size() >= 2 && suffix.size() <= 3 && suffix[0] == '#' && suffix[1] == '#' &&
             (suffix.size() == 2 || isHex(suffix[2]))) {
    fd = true;
    brs = suffix.size() == 3 && (hexValue(suffix[2]) & kFdFlagBrs) != 0;
  } else {
    return std::nullopt;
  }
  const auto id = readIdentifier(idWord.mid(0, hash));
  if (!id) return std::nullopt;
  const Span<C> data = line.mid(dataStart);
  for (qsizetype i = 0; i < data.size(); ++i)
    if (!isHex(data[i]) && !isSpace(data[i])) return std::nullopt;
  QVarLengthArray<C, 64> timeText;
  for (qsizetype i = 0; i < timeWord.size(); ++i)
    if (timeWord[i] != '(' && timeWord[i] != ')') timeText.append(timeWord.p[i]);
  int nibble = -1;
  appendPayload(payload, nibble, data);
  finishPayload(payload, nibble);
  return buildFrame(trailingNumber(bus), payload, fd, brs, *id,
                    readReal(Span<C>{timeText.constData(), timeText.size()}, true));
}

template <typename C>
std::optional<CanFrame> parseSpan(Span<C> line) {
  qsizetype b = 0, e = line.size();
  while (b < e && isTrimmed(line[b])) ++b;
  while (e > b && isTrimmed(line[e - 1])) --e;
  line = line.mid(b, e - b);
  if (line.empty() || line[0] == '#') return std::nullopt;

  // The first five words (runs between white space) with their starts; the count stops at 6.
  constexpr qsizetype kKept = 5;
  Span<C> words[kKept];
  qsizetype starts[kKept] = {};
  qsizetype wordCount = 0;
  for (qsizetype i = 0; i < line.size() && wordCount <= kKept;) {
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size()) break;
    const qsizetype start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    if (wordCount < kKept) {
      words[wordCount] = line.mid(start, i - start);
      starts[wordCount] = start;
    }
    ++wordCount;
  }
  if (wordCount < 3) return std::nullopt;
  QVarLengthArray<char, 64> payload;
  Span<C> digits;
  const bool timed = matchTime(words[0], digits);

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
        const auto value = readIdentifier(id);
        if (!value) return std::nullopt;
        return buildFrame(trailingNumber(words[1]), payload, false, false, *value, readReal(t, false));
      }
    }
  }
  // The log form, with or without its direction word.
  if (timed && (wordCount == 3 || (wordCount == 4 && words[3].size() == 1 && isDirectionWord(words[3][0]))))
    return logForm(digits, words[1], words[2], payload);
  // The long form, with a time or without.
  if (timed && wordCount >= 4 && words[3][0] == '[')
    return longForm(line, starts[3], words[1], words[2], readReal(digits, false), payload);
  if (!timed && words[2][0] == '[') return longForm(line, starts[2], words[0], words[1], 0.0, payload);
  if (wordCount >= 4) return wordForm(line, words[0], words[1], words[2], starts[3], payload);
  return std::nullopt;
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

// Calls `each(start, length, ended)` for every line, blank and comment lines too; `ended` is
// false for a last line without its line break. A final line break does not start another line.
template <typename F>
void forEachLine(QByteArrayView text, F&& each) {
  const char* p = text.data();
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char c = p[i];
    if (c != '\n' && c != '\r') continue;
    each(start, i - start, true);
    if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) each(start, n - start, false);
}

}  // namespace

std::vector<CanFrame> CandumpImportService::loadFromTextWithProgress(QByteArrayView text,
                                                                     const Progress& progress) const {
  // The lines are counted first (for the progress and the room of the frames) and then read:
  // a list of line bounds would be one more large block to fill, for a pass that is cheap.
  qsizetype count = 0;
  forEachLine(text, [&count](qsizetype, qsizetype, bool) { ++count; });

  std::vector<CanFrame> frames;
  frames.reserve(std::size_t(count));
  platform::adviseHugePages(frames.data(), frames.capacity() * sizeof(CanFrame));
  const char* p = text.data();
  const qsizetype step = std::clamp<qsizetype>(count / 200, 1, 5000);
  qsizetype i = 0;
  forEachLine(text, [&](qsizetype start, qsizetype length, bool ended) {
    // Every writer ends its lines; a last line without its break is what a crash left of a
    // line being written, and whatever frame it seems to hold may be cut short.
    if (ended) {
      if (auto frame = _parseLine(QByteArrayView(p + start, length))) frames.push_back(std::move(*frame));
    }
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
