/*
 * Keeps a channel's samples in shared, copy-on-write columns. Every append goes through detach,
 * which gives the series its own Data; then push, which makes sure the series owns its time
 * column; then pushValue, which stores the value in the narrowest width that all values so far
 * allow. Reads (at, valueAt, bitsAt) rebuild each value from the active width and the sample's
 * flags. valueRange keeps its result in the Data and extends it over samples added since.
 * LogRowsBuilder lets the series of one table read a single time column until a series falls out
 * of step with the rows.
 */
#include "model/log/log_series.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace oskro {

LogSeries::LogSeries(std::initializer_list<LogSample> samples) {
  reserve(static_cast<qsizetype>(samples.size()));
  for (const auto& s : samples) append(s);
}

namespace {

// The whole number of type N that the sample's 64 bits stand for, when it has one that reads
// back to exactly those bits (so -0.0, NaN and fractions never narrow).
template <class N>
bool narrowTo(std::uint64_t bits, bool real, N& out) {
  // Only used with 16- and 32-bit N, so both limits are exact as doubles.
  constexpr auto lo = std::numeric_limits<N>::min();
  constexpr auto hi = std::numeric_limits<N>::max();
  if (real) {
    const double d = std::bit_cast<double>(bits);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) return false;
    const auto n = static_cast<N>(d);
    // The round trip rejects what the cast would lose: 2.5 becomes 2 and reads back as 2.0, and
    // -0.0 becomes 0 and reads back as +0.0. Example: 300.0 for int16 passes and is stored as 300,
    // and its kReal flag turns it back into 300.0.
    if (std::bit_cast<std::uint64_t>(static_cast<double>(n)) != bits) return false;
    out = n;
    return true;
  }
  const auto v = std::bit_cast<qint64>(bits);
  if (v < lo || v > hi) return false;
  out = static_cast<N>(v);
  return true;
}

// The 64 bits of a narrowed whole number, by the sample's kind.
inline std::uint64_t widen(qint64 n, bool real) {
  return real ? std::bit_cast<std::uint64_t>(static_cast<double>(n)) : std::bit_cast<std::uint64_t>(n);
}

}  // namespace

void LogSeries::Values::reserve(std::size_t n) {
  // Reserves only the vector that `width` selects; the others are empty.
  if (width == 2)
    w16.reserve(n);
  else if (width == 4)
    w32.reserve(n);
  else
    w64.reserve(n);
}

void LogSeries::Values::shrinkToFit() {
  w16.shrink_to_fit();
  w32.shrink_to_fit();
  w64.shrink_to_fit();
}

std::uint64_t LogSeries::bitsAt(std::size_t i) const {
  const Values& v = d_->values;
  if (v.width == 8) return v.w64[i];
  const bool real = flagsAt(static_cast<qsizetype>(i)) & kReal;
  // Narrowed values are rebuilt into the 64 bits they came from, using the sample's kind.
  return widen(v.width == 2 ? v.w16[i] : v.w32[i], real);
}

LogSample LogSeries::at(qsizetype i) const {
  const auto k = static_cast<std::size_t>(i);
  const std::uint8_t f = flagsAt(i);
  const Values& v = d_->values;
  LogSample s;
  s.t = (*d_->times)[k];
  s.isUtc = f & kUtc;
  // A narrowed value is read back as a real or a whole number by its kReal flag, so 300 stored for
  // a real sample returns 300.0.
  if (v.width != 8) {
    const qint64 n = v.width == 2 ? v.w16[k] : v.w32[k];
    if (f & kReal)
      s.v = static_cast<double>(n);
    else
      s.v = n;
  } else if (f & kReal) {
    s.v = std::bit_cast<double>(v.w64[k]);
  } else {
    s.v = std::bit_cast<qint64>(v.w64[k]);
  }
  return s;
}

double LogSeries::valueAt(qsizetype i) const {
  const auto k = static_cast<std::size_t>(i);
  const Values& v = d_->values;
  // A narrowed value is a whole number: the same real whatever its kind.
  if (v.width == 2) return v.w16[k];
  if (v.width == 4) return v.w32[k];
  const auto bits = v.w64[k];
  return (flagsAt(i) & kReal) ? std::bit_cast<double>(bits) : static_cast<double>(std::bit_cast<qint64>(bits));
}

namespace {
template <class F>
void extendRange(std::size_t from, std::size_t to, F&& valueOf, double& lo, double& hi, bool& any) {
  for (std::size_t i = from; i < to; ++i) {
    const double v = valueOf(i);
    // NaN is skipped; infinities widen the range like any other value.
    if (std::isnan(v)) continue;
    any = true;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}
}  // namespace

std::optional<std::pair<double, double>> LogSeries::valueRange() const {
  if (!d_) return std::nullopt;
  const Data& d = *d_;
  const std::size_t n = d.values.size();
  // Only samples from rangedCount on are scanned. Before any number is found the bounds start at
  // +inf and -inf so that the first number sets both.
  if (d.rangedCount < n) {
    double lo = d.anyNumber ? d.lo : std::numeric_limits<double>::infinity();
    double hi = d.anyNumber ? d.hi : -std::numeric_limits<double>::infinity();
    bool any = d.anyNumber;
    if (d.values.width == 2)
      extendRange(d.rangedCount, n, [&](std::size_t i) -> double { return d.values.w16[i]; }, lo, hi, any);
    else if (d.values.width == 4)
      extendRange(d.rangedCount, n, [&](std::size_t i) -> double { return d.values.w32[i]; }, lo, hi, any);
    else
      extendRange(d.rangedCount, n, [&](std::size_t i) { return valueAt(static_cast<qsizetype>(i)); }, lo, hi, any);
    // These fields are mutable, so a const read can store the extended result for later calls.
    d.lo = lo;
    d.hi = hi;
    d.anyNumber = any;
    d.rangedCount = n;
  }
  if (!d.anyNumber) return std::nullopt;
  return std::pair{d.lo, d.hi};
}

LogSeries::Data& LogSeries::detach() {
  // Copy-on-write. A copied Data still points at the same time column; push decides whether that
  // column needs copying.
  if (!d_)
    d_ = std::make_shared<Data>();
  else if (d_.use_count() > 1)
    d_ = std::make_shared<Data>(*d_);
  return *d_;
}

void LogSeries::pushValue(Data& d, std::uint64_t bits, std::uint8_t flags) {
  const std::size_t n = d.values.size();
  // The first value fixes the uniform flags. Per-sample flags are made only when a sample differs,
  // and are then filled with `uniform` for every earlier sample.
  if (n == 0) {
    d.uniform = flags;
    d.flags.clear();
  } else if (d.flags.empty() && flags != d.uniform) {
    d.flags.reserve(std::max(d.values.capacity(), n + 1));
    d.flags.assign(n, d.uniform);
  }
  const bool real = flags & kReal;
  Values& v = d.values;
  // Each pass either stores the value or widens the column and tries again. Example: 1 and 2 in 16
  // bits, then 70000 moves them into 32 bits and is stored there; a later 2.5 moves all values to
  // 64 bits.
  for (;;) {
    if (v.width == 2) {
      std::int16_t x;
      if (narrowTo(bits, real, x)) {
        v.w16.push_back(x);
        break;
      }
      std::int32_t y;
      if (narrowTo(bits, real, y)) {
        // Every value so far fits the wider whole numbers as they are.
        v.w32.reserve(std::max(v.w16.capacity(), n + 1));
        v.w32.assign(v.w16.begin(), v.w16.end());
        v.width = 4;
      } else {
        v.w64.reserve(std::max(v.w16.capacity(), n + 1));
        // Each old value is widened by its own kind, so that reals become double bits and whole
        // numbers stay integer bits.
        for (std::size_t i = 0; i < n; ++i) v.w64.push_back(widen(v.w16[i], (d.flags.empty() ? d.uniform : d.flags[i]) & kReal));
        v.width = 8;
      }
      // Swapping with an empty vector gives back the old vector's memory, which clear would keep.
      std::vector<std::int16_t>().swap(v.w16);
    } else if (v.width == 4) {
      std::int32_t y;
      if (narrowTo(bits, real, y)) {
        v.w32.push_back(y);
        break;
      }
      v.w64.reserve(std::max(v.w32.capacity(), n + 1));
      for (std::size_t i = 0; i < n; ++i) v.w64.push_back(widen(v.w32[i], (d.flags.empty() ? d.uniform : d.flags[i]) & kReal));
      v.width = 8;
      std::vector<std::int32_t>().swap(v.w32);
    } else {
      v.w64.push_back(bits);
      break;
    }
  }
  if (!d.flags.empty()) d.flags.push_back(flags);
}

void LogSeries::push(qint64 t, std::uint64_t bits, std::uint8_t flags) {
  Data& d = detach();
  const std::size_t n = d.values.size();
  // Stamps go into a column of this series' own: the one it has when nothing else reads it,
  // else a copy of its part of the shared one.
  if (d.times.use_count() > 1) {
    auto own = std::make_shared<TimeColumn>();
    own->reserve(std::max(d.values.capacity(), n + 1));
    own->assign(d.times->begin(), d.times->begin() + static_cast<std::ptrdiff_t>(n));
    d.times = std::move(own);
  } else if (d.times->size() != n) {
    d.times->resize(n);
  }
  d.times->push_back(t);
  pushValue(d, bits, flags);
}

void LogSeries::append(const LogSample& sample) {
  if (const auto* i = std::get_if<qint64>(&sample.v))
    appendInteger(sample.t, *i, sample.isUtc);
  else
    appendReal(sample.t, std::get<double>(sample.v), sample.isUtc);
}

void LogSeries::appendInteger(qint64 t, qint64 value, bool utc) {
  push(t, std::bit_cast<std::uint64_t>(value), utc ? kUtc : 0);
}

void LogSeries::appendReal(qint64 t, double value, bool utc) {
  push(t, std::bit_cast<std::uint64_t>(value), static_cast<std::uint8_t>(kReal | (utc ? kUtc : 0)));
}

void LogSeries::reserve(qsizetype n) {
  if (n <= 0) return;
  Data& d = detach();
  const auto k = static_cast<std::size_t>(n);
  // A shared time column is not reserved: push copies it anyway.
  if (d.times.use_count() == 1) d.times->reserve(k);
  d.values.reserve(k);
  if (!d.flags.empty()) d.flags.reserve(k);
}

void LogSeries::squeeze() {
  if (!d_) return;
  const std::size_t n = d_->values.size();
  // Room counts as loose beyond one eighth over the size. Example: with n = 800, a capacity above
  // 900 is shrunk.
  const auto loose = [n](std::size_t capacity) { return capacity > n + n / 8; };
  const bool ownTimes = d_->times.use_count() == 1;
  // Returns before detach, so a series with nothing to give back never copies shared columns.
  if (!loose(d_->values.capacity()) && !(ownTimes && loose(d_->times->capacity()))) return;
  Data& d = detach();
  // A time column that other series still read is left whole.
  if (d.times.use_count() == 1) {
    d.times->resize(n);
    d.times->shrink_to_fit();
  }
  d.values.shrinkToFit();
  d.flags.shrink_to_fit();
}

LogSeries LogSeries::mid(qsizetype pos, qsizetype length) const {
  LogSeries out;
  const qsizetype n = size();
  pos = std::clamp<qsizetype>(pos, 0, n);
  // A negative length takes everything up to the end.
  const qsizetype end = length < 0 ? n : std::min(n, pos + length);
  if (end <= pos) return out;
  // The whole series is returned as a copy that shares its columns.
  if (pos == 0 && end == n) return *this;
  auto d = std::make_shared<Data>();
  if (pos == 0) {
    // The slice's stamps begin at the start of the column, so it can share the column even when
    // the column is longer.
    d->times = d_->times;  // a leading part reads the same column
  } else {
    d->times->assign(d_->times->begin() + pos, d_->times->begin() + end);
  }
  const Values& v = d_->values;
  // The slice keeps the source's width even when its own values would fit fewer bits.
  d->values.width = v.width;
  if (v.width == 2)
    d->values.w16.assign(v.w16.begin() + pos, v.w16.begin() + end);
  else if (v.width == 4)
    d->values.w32.assign(v.w32.begin() + pos, v.w32.begin() + end);
  else
    d->values.w64.assign(v.w64.begin() + pos, v.w64.begin() + end);
  if (d_->flags.empty()) {
    d->uniform = d_->uniform;
  } else {
    d->flags.assign(d_->flags.begin() + pos, d_->flags.begin() + end);
    // The slice's uniform flags are its first sample's flags.
    d->uniform = d->flags.front();
  }
  out.d_ = std::move(d);
  return out;
}

std::size_t LogSeries::heapBytes() const {
  if (!d_) return 0;
  // Flags take one byte per entry. A shared time column is counted in full by each series that
  // reads it.
  return d_->times->capacity() * sizeof(qint64) + d_->values.heapBytes() + d_->flags.capacity();
}

// --- LogRowsBuilder ----------------------------------------------------------------------------

LogRowsBuilder::LogRowsBuilder(std::size_t seriesCount, qsizetype rowsHint)
    : rows_(std::make_shared<LogSeries::TimeColumn>()), series_(seriesCount), rowsHint_(std::max<qsizetype>(rowsHint, 0)) {
  rows_->reserve(static_cast<std::size_t>(rowsHint_));
}

void LogRowsBuilder::startRow(qint64 t) { rows_->push_back(t); }

void LogRowsBuilder::append(std::size_t index, std::uint64_t bits, std::uint8_t flags) {
  LogSeries& s = series_[index];
  if (!s.d_) {
    s.d_ = std::make_shared<LogSeries::Data>();
    s.d_->times = rows_;
    // Storage is made at a series' first value. It reads the builder's column and reserves room
    // for the expected rows.
    s.d_->values.reserve(static_cast<std::size_t>(rowsHint_));
  }
  // startRow must come before the first value.
  Q_ASSERT(!rows_->empty());
  LogSeries::Data& d = *s.d_;
  // Example: a series with values in rows 0 and 1 that skips row 2 has 2 values at row 3. push
  // then copies the stamps of rows 0 and 1 and adds row 3's stamp.
  const std::size_t row = rows_->size() - 1;
  // A series with one value in every row so far reads its stamps from the rows' column.
  if (d.times == rows_ && d.values.size() == row)
    s.pushValue(d, bits, flags);
  else
    s.push((*rows_)[row], bits, flags);
}

std::vector<LogSeries> LogRowsBuilder::take() {
  std::vector<LogSeries> out = std::move(series_);
  // Shrunk before the builder drops the column, which stays with the series that read it.
  rows_->shrink_to_fit();
  rows_ = std::make_shared<LogSeries::TimeColumn>();
  // A series that never got a value stays without storage.
  series_.assign(out.size(), LogSeries{});
  for (auto& s : out) s.squeeze();
  return out;
}

bool LogSeries::operator==(const LogSeries& other) const {
  // Series sharing one Data are equal without comparing samples.
  if (d_ == other.d_) return true;
  const qsizetype n = size();
  if (n != other.size()) return false;
  for (qsizetype i = 0; i < n; ++i)
    if (!(at(i) == other.at(i))) return false;
  return true;
}

QString LogSeries::toString() const {
  QStringList parts;
  for (qsizetype i = 0; i < size(); ++i) parts << at(i).toString();
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString logTimeText(qint64 microseconds, bool utc) {
  // Floor division so that times before 1970 keep a positive fraction.
  qint64 ms = microseconds / 1000;
  qint64 us = microseconds % 1000;
  if (us < 0) {
    us += 1000;
    --ms;
  }
  const QDateTime dt = utc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(ms);
  const QDate date = dt.date();
  const QTime time = dt.time();
  const int y = date.year();
  QString year;
  // Years outside 0 to 9999 get a sign and six digits, the ISO 8601 expanded year form.
  if (y >= 0 && y <= 9999)
    year = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
  else
    year = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("%1").arg(std::abs(y), 6, 10, QLatin1Char('0'));
  QString text = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                     .arg(year)
                     .arg(date.month(), 2, 10, QLatin1Char('0'))
                     .arg(date.day(), 2, 10, QLatin1Char('0'))
                     .arg(time.hour(), 2, 10, QLatin1Char('0'))
                     .arg(time.minute(), 2, 10, QLatin1Char('0'))
                     .arg(time.second(), 2, 10, QLatin1Char('0'))
                     .arg(time.msec(), 3, 10, QLatin1Char('0'));
  // The microseconds extend the three millisecond digits to six, and only when they are not zero.
  if (us != 0) text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
  if (utc) text += QLatin1Char('Z');
  return text;
}

}  // namespace oskro
