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

LogSample LogSeries::at(qsizetype i) const {
  const auto k = static_cast<std::size_t>(i);
  const std::uint8_t f = flagsAt(i);
  LogSample s;
  s.t = d_->t[k];
  s.isUtc = f & kUtc;
  if (f & kReal)
    s.v = std::bit_cast<double>(d_->bits[k]);
  else
    s.v = std::bit_cast<qint64>(d_->bits[k]);
  return s;
}

double LogSeries::valueAt(qsizetype i) const {
  const auto bits = d_->bits[static_cast<std::size_t>(i)];
  return (flagsAt(i) & kReal) ? std::bit_cast<double>(bits) : static_cast<double>(std::bit_cast<qint64>(bits));
}

std::optional<std::pair<double, double>> LogSeries::valueRange() const {
  if (!d_) return std::nullopt;
  const Data& d = *d_;
  const std::size_t n = d.t.size();
  if (d.rangedCount < n) {
    double lo = d.anyNumber ? d.lo : std::numeric_limits<double>::infinity();
    double hi = d.anyNumber ? d.hi : -std::numeric_limits<double>::infinity();
    bool any = d.anyNumber;
    for (std::size_t i = d.rangedCount; i < n; ++i) {
      const double v = valueAt(static_cast<qsizetype>(i));
      if (std::isnan(v)) continue;
      any = true;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    d.lo = lo;
    d.hi = hi;
    d.anyNumber = any;
    d.rangedCount = n;
  }
  if (!d.anyNumber) return std::nullopt;
  return std::pair{d.lo, d.hi};
}

LogSeries::Data& LogSeries::detach() {
  if (!d_)
    d_ = std::make_shared<Data>();
  else if (d_.use_count() > 1)
    d_ = std::make_shared<Data>(*d_);
  return *d_;
}

void LogSeries::push(qint64 t, std::uint64_t bits, std::uint8_t flags) {
  Data& d = detach();
  if (d.t.empty()) {
    d.uniform = flags;
    d.flags.clear();
  } else if (d.flags.empty() && flags != d.uniform) {
    d.flags.reserve(d.t.capacity());
    d.flags.assign(d.t.size(), d.uniform);
  }
  d.t.push_back(t);
  d.bits.push_back(bits);
  if (!d.flags.empty()) d.flags.push_back(flags);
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
  d.t.reserve(static_cast<std::size_t>(n));
  d.bits.reserve(static_cast<std::size_t>(n));
  if (!d.flags.empty()) d.flags.reserve(static_cast<std::size_t>(n));
}

void LogSeries::squeeze() {
  if (!d_ || d_->t.capacity() <= d_->t.size() + d_->t.size() / 8) return;
  Data& d = detach();
  d.t.shrink_to_fit();
  d.bits.shrink_to_fit();
  d.flags.shrink_to_fit();
}

LogSeries LogSeries::mid(qsizetype pos, qsizetype length) const {
  LogSeries out;
  const qsizetype n = size();
  pos = std::clamp<qsizetype>(pos, 0, n);
  const qsizetype end = length < 0 ? n : std::min(n, pos + length);
  if (end <= pos) return out;
  if (pos == 0 && end == n) return *this;
  auto d = std::make_shared<Data>();
  d->t.assign(d_->t.begin() + pos, d_->t.begin() + end);
  d->bits.assign(d_->bits.begin() + pos, d_->bits.begin() + end);
  if (d_->flags.empty()) {
    d->uniform = d_->uniform;
  } else {
    d->flags.assign(d_->flags.begin() + pos, d_->flags.begin() + end);
    d->uniform = d->flags.front();
  }
  out.d_ = std::move(d);
  return out;
}

std::size_t LogSeries::heapBytes() const {
  if (!d_) return 0;
  return d_->t.capacity() * sizeof(qint64) + d_->bits.capacity() * sizeof(std::uint64_t) + d_->flags.capacity();
}

bool LogSeries::operator==(const LogSeries& other) const {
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
  if (us != 0) text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
  if (utc) text += QLatin1Char('Z');
  return text;
}

}  // namespace oskro
