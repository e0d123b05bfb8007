/*
 * Decodes user-defined CAN signals from captured frames and summarizes or plots the results.
 * extractBits reads a bit range in either bit order. decodeRawValue first filters a frame by bus,
 * identifier, length and multiplexer, then reads a float or a signed or unsigned integer.
 * buildSeries and summarizeAnalysis apply it either to every frame or to CanFrameIndex's
 * per-bus-and-identifier lists. _fmtValue renders the numbers of the summaries.
 */
#include "features/can_dump/domain/can_signal.h"

#include <QDateTime>
#include <QSet>
#include <bit>
#include <cmath>

namespace oskro {

namespace can_signal_mode {

// Out-of-range indexes clamp to the ends: -3 gives index 0, 9 gives index 5.
CanSignalMode fromIndex(std::int64_t index) { return CanSignalMode(std::clamp<std::int64_t>(index, 0, 5)); }

// One-based: 1 gives index 0, 3 gives index 2; 0 and below give the first mode.
CanSignalMode fromQtValue(std::int64_t n) {
  // n - 1 without overflow at the bottom of the range.
  return n <= 0 ? CanSignalMode::unsignedLittleEndian : fromIndex(n - 1);
}

QString label(CanSignalMode mode) {
  switch (mode) {
    case CanSignalMode::unsignedLittleEndian: return QStringLiteral("LE uint");
    case CanSignalMode::unsignedBigEndian: return QStringLiteral("BE uint");
    case CanSignalMode::signedLittleEndian: return QStringLiteral("LE int");
    case CanSignalMode::signedBigEndian: return QStringLiteral("BE int");
    case CanSignalMode::float32LittleEndian: return QStringLiteral("float32 (LE)");
    case CanSignalMode::float32BigEndian: return QStringLiteral("float32 (BE)");
  }
  return {};
}

bool msbFirst(CanSignalMode mode) {
  return mode == CanSignalMode::unsignedBigEndian || mode == CanSignalMode::signedBigEndian ||
         mode == CanSignalMode::float32BigEndian;
}

}  // namespace can_signal_mode

// Fields are compared exactly, except that multiplier and add also count two NaNs as equal, so a
// definition holding NaN still equals its copy.
bool CanSignalDefinition::sameFields(const CanSignalDefinition& o) const {
  auto sameReal = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  return id == o.id && bus == o.bus && frame == o.frame && offsetBits == o.offsetBits && lengthBits == o.lengthBits &&
         sameReal(multiplier, o.multiplier) && sameReal(add, o.add) && mode == o.mode && show == o.show &&
         muxOffsetBits == o.muxOffsetBits && muxLengthBits == o.muxLengthBits && muxValue == o.muxValue &&
         frameLength == o.frameLength && comment == o.comment && plotIndex == o.plotIndex;
}

// LSB-first, result bit i is data bit start+i, counted from each byte's least significant bit;
// MSB-first, bits are shifted in from bit 7 down. With data {0xA5}, start 0, length 4, LSB-first
// gives 5 and MSB-first gives 10. Out-of-range positions are skipped: LSB-first leaves a zero bit
// there, while MSB-first yields fewer bits. Callers keep length at most 64, since LSB-first shifts
// by i.
std::uint64_t extractBits(const CanPayload& data, std::int64_t start, std::int64_t length, bool msbFirst) {
  std::uint64_t value = 0;
  const std::int64_t size = data.size();
  const std::uint8_t* bytes = data.data();
  for (std::int64_t i = 0; i < length; ++i) {
    // Positions wrap like the 64-bit integers they are; the byte index truncates toward zero.
    const std::int64_t p = std::int64_t(std::uint64_t(start) + std::uint64_t(i));
    const std::int64_t byteIndex = p / 8;
    const int bitInByte = int(std::uint64_t(p) & 7u);
    if (byteIndex < 0 || byteIndex >= size) continue;
    const std::uint8_t byte = bytes[byteIndex];
    if (msbFirst) {
      value = (value << 1) | std::uint64_t((byte >> (7 - bitInByte)) & 1u);
    } else if ((byte >> bitInByte) & 1u) {
      value |= std::uint64_t(1) << i;
    }
  }
  return value;
}

// A mux length of zero or less means no multiplexer. A length above 64 reads the field as 0, so it
// matches only a mux value of 0. The signal's own bit order is used.
bool matchesMux(const CanSignalDefinition& signal, const CanFrame& frame) {
  if (signal.muxLengthBits <= 0) return true;
  const std::uint64_t field =
      signal.muxLengthBits > 64
          ? 0
          : extractBits(frame.data, signal.muxOffsetBits, signal.muxLengthBits, can_signal_mode::msbFirst(signal.mode));
  return std::int64_t(field) == signal.muxValue;
}

std::optional<double> decodeRawValue(const CanSignalDefinition& signal, const CanFrame& frame) {
  if (std::int64_t(frame.canId) != signal.bus || std::int64_t(frame.msgId) != signal.frame) return std::nullopt;
  // A frameLength of -1 accepts any length; any other value must equal the frame's dlc.
  if (signal.frameLength != -1 && signal.frameLength != frame.dlc) return std::nullopt;
  if (signal.lengthBits < 1 || signal.lengthBits > 64) return std::nullopt;
  if (!matchesMux(signal, frame)) return std::nullopt;
  const bool msb = can_signal_mode::msbFirst(signal.mode);
  const bool isFloat =
      signal.mode == CanSignalMode::float32LittleEndian || signal.mode == CanSignalMode::float32BigEndian;
  // Float modes decode as floats only at exactly 32 bits; other lengths fall through to the
  // unsigned integer path.
  if (isFloat && signal.lengthBits == 32) {
    const auto pattern = std::uint32_t(extractBits(frame.data, signal.offsetBits, 32, msb));
    return double(std::bit_cast<float>(pattern));
  }
  std::uint64_t bits = extractBits(frame.data, signal.offsetBits, signal.lengthBits, msb);
  const bool isSigned =
      signal.mode == CanSignalMode::signedLittleEndian || signal.mode == CanSignalMode::signedBigEndian;
  // Length 8 with bits 0xFE has its top bit set: 0xFE minus 0x100 wraps to the pattern of -2. At
  // 64 bits the int64 cast alone gives two's complement.
  if (isSigned && signal.lengthBits < 64 && ((bits >> (signal.lengthBits - 1)) & 1u)) {
    bits -= std::uint64_t(1) << signal.lengthBits;  // two's complement: value - 2^length
  }
  return double(std::int64_t(bits));
}

namespace {

// Seconds to whole milliseconds (1.5 gives 1500). Values that are non-finite or beyond about
// ±9.2e18 ms give 0, so the qint64 cast stays defined.
qint64 frameMillis(double timestamp) {
  if (!std::isfinite(timestamp)) return 0;
  const double ms = std::round(timestamp * 1000.0);  // halves away from zero
  if (ms >= 9.2e18 || ms <= -9.2e18) return 0;
  return qint64(ms);
}

}  // namespace

// The magnitude is taken in unsigned arithmetic, so the most negative value is handled too. -255
// gives "-ff" and 291 gives "123", in lower case.
QString hexText(std::int64_t value) {
  const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
  return (value < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude, 16);
}

namespace {

// These overloads let one template walk either frame values or frame pointers.
const CanFrame& frameRef(const CanFrame& frame) { return frame; }
const CanFrame& frameRef(const CanFrame* frame) { return *frame; }

// FRAMESFOR(signal): the frames to decode the signal from, in buffer order.
template <class FramesFor>
SeriesMap buildSeriesOver(const FramesFor& framesFor, const CanSignalList& signalList) {
  SeriesMap out;
  QSet<QString> used;
  for (const CanSignalPtr& signal : signalList) {
    // Null and hidden signals get no series and take no name.
    if (!signal || !signal->show) continue;
    const QString base = QStringLiteral("CAN%1 0x%2 @%3")
                             .arg(signal->bus)
                             .arg(hexText(signal->frame).toUpper())
                             .arg(signal->offsetBits);
    // Names look like "CAN1 0x12A @8". A repeat gets the first four characters of the signal id in
    // parentheses, then " #2", " #3" and so on while still taken, so every shown signal has its
    // own entry.
    QString name = base;
    if (used.contains(name)) {
      name = base + QStringLiteral(" (") + signal->id.left(4) + QStringLiteral(")");
      const QString suffixed = name;
      for (int n = 2; used.contains(name); ++n) name = suffixed + QStringLiteral(" #%1").arg(n);
    }
    used.insert(name);
    LogSeries samples;
    for (const auto& item : framesFor(*signal)) {
      const CanFrame& frame = frameRef(item);
      const std::optional<double> raw = decodeRawValue(*signal, frame);
      if (!raw) continue;
      // Microseconds since the epoch, local time.
      samples.appendReal(frameMillis(frame.timestamp) * 1000, *raw * signal->multiplier + signal->add, false);
    }
    out.insertOrAssign(name, std::move(samples));
  }
  return out;
}

template <class Frames>
QString summarizeOver(const Frames& frames, const CanSignalDefinition& signal) {
  // Up to 18 distinct values are collected, but minimum and maximum cover every decoded value.
  // Results: no decoded value gives "No matching frames", one distinct value gives "const", 2 to
  // 17 are listed in first-seen order, 18 or more give min and max. NaN never equals itself, so
  // each NaN counts as a new distinct value.
  constexpr std::size_t kCap = 18;
  bool any = false;
  double minimum = 0, maximum = 0;
  std::vector<double> distinct;
  for (const auto& item : frames) {
    const std::optional<double> value = decodeRawValue(signal, frameRef(item));
    if (!value) continue;
    const double v = *value;
    if (!any) {
      minimum = maximum = v;
      any = true;
    } else {
      if (v < minimum) minimum = v;
      if (v > maximum) maximum = v;
    }
    if (distinct.size() < kCap && std::find(distinct.begin(), distinct.end(), v) == distinct.end())
      distinct.push_back(v);
  }
  if (!any) return QStringLiteral("No matching frames");
  if (distinct.size() == 1) return QStringLiteral("const ") + _fmtValue(distinct.front());
  if (distinct.size() < kCap) {
    QStringList parts;
    for (double v : distinct) parts << _fmtValue(v);
    return QStringLiteral("values [") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  return QStringLiteral("min: ") + _fmtValue(minimum) + QStringLiteral("  max: ") + _fmtValue(maximum);
}

}  // namespace

SeriesMap buildSeries(const std::vector<CanFrame>& frames, const CanSignalList& signalList) {
  return buildSeriesOver([&](const CanSignalDefinition&) -> const std::vector<CanFrame>& { return frames; }, signalList);
}

// Decodes only the frames of the signal's bus and identifier. Since decodeRawValue rejects every
// other frame and the index keeps buffer order, the result equals the whole-buffer overload.
SeriesMap buildSeries(const CanFrameIndex& index, const CanSignalList& signalList) {
  return buildSeriesOver(
      [&](const CanSignalDefinition& s) -> const std::vector<const CanFrame*>& { return index.framesOf(s.bus, s.frame); },
      signalList);
}

QString summarizeAnalysis(const std::vector<CanFrame>& frames, const CanSignalDefinition& signal) {
  return summarizeOver(frames, signal);
}

QString summarizeAnalysis(const CanFrameIndex& index, const CanSignalDefinition& signal) {
  return summarizeOver(index.framesOf(signal.bus, signal.frame), signal);
}

// Stores pointers into frames, so the vector must outlive the index and must not be changed or
// reallocated meanwhile.
CanFrameIndex::CanFrameIndex(const std::vector<CanFrame>& frames) {
  for (const CanFrame& f : frames) lists_[{std::int64_t(f.canId), std::int64_t(f.msgId)}].push_back(&f);
}

// An unknown key returns a shared static empty list, so the returned reference stays valid.
const std::vector<const CanFrame*>& CanFrameIndex::framesOf(std::int64_t bus, std::int64_t frame) const {
  static const std::vector<const CanFrame*> none;
  const auto it = lists_.find({bus, frame});
  return it == lists_.end() ? none : it->second;
}

QString _fmtValue(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Whole values print without decimals (42.0 gives "42"), and -0.0 prints as "0"; other values
  // get three decimals, so 1.23456 gives "1.235".
  if (value == std::round(value)) {
    if (value == 0) return QStringLiteral("0");
    if (std::fabs(value) < 9.2e18) return QString::number(qint64(value));
    return QString::number(value, 'f', 0);  // whole beyond 64 bits: every digit of the real
  }
  return QString::number(value, 'f', 3);
}

}  // namespace oskro
