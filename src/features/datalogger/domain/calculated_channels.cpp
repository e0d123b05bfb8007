/*
 * Derives two computed channels, slip and shift time, from other series in a SeriesMap and writes
 * them back into the same map. lookupSeries finds each input by exact, then normalised, then
 * partial name; TimeIndex pairs another series' values with the driving series by equal time
 * stamp; slipOf and ShiftTimer turn the paired values into output samples. Each compute function
 * copies its inputs before changing the map, pairs by position when no stamps match, and erases
 * its output when an input is missing.
 */
#include "features/datalogger/domain/calculated_channels.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace oskro::calculated {

bool isCalculatedChannelName(const QString& name) { return name == kSlip || name == kShiftTime; }

const QStringList& inputShaftNames() {
  static const QStringList names{QStringLiteral("Input Shaft Speed"), QStringLiteral("Input Shaft RPM"),
                                 QStringLiteral("InputShaftRPM"), QStringLiteral("InputShaftSpeed")};
  return names;
}
const QStringList& tailshaftNames() {
  static const QStringList names{QStringLiteral("Tailshaft Speed"), QStringLiteral("Tailshaft RPM"),
                                 QStringLiteral("TailshaftRPM")};
  return names;
}
const QStringList& gearRatioNames() {
  static const QStringList names{QStringLiteral("Gear Ratio"), QStringLiteral("GearRatio")};
  return names;
}
const QStringList& targetGearNames() {
  static const QStringList names{QStringLiteral("Target Gear"), QStringLiteral("TargetGear")};
  return names;
}
const QStringList& currentGearNames() {
  static const QStringList names{QStringLiteral("Current Gear"), QStringLiteral("CurrentGear")};
  return names;
}

QString normalizeChannelName(const QString& name) {
  const QString lower = name.toLower();
  QString out;
  out.reserve(lower.size());
  for (const QChar c : lower) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) out.append(c);
  }
  return out;
}

// normalizedKeys is filled once, the first time it is needed, in map iteration order; the index i
// walks alongside the map iterator, so both loops depend on that order matching.
const LogSeries* lookupSeries(const SeriesMap& series, const QStringList& acceptedNames) {
  std::vector<QString> normalizedKeys;
  for (const auto& name : acceptedNames) {
    if (const auto* s = series.find(name)) return s;
    if (normalizedKeys.empty()) {
      normalizedKeys.reserve(series.size());
      for (const auto& [key, _] : series) normalizedKeys.push_back(normalizeChannelName(key));
    }
    const QString n = normalizeChannelName(name);
    std::size_t i = 0;
    for (auto it = series.begin(); it != series.end(); ++it, ++i)
      if (normalizedKeys[i] == n) return &it->second;
    i = 0;
    for (auto it = series.begin(); it != series.end(); ++it, ++i)
      if (normalizedKeys[i].contains(n) || n.contains(normalizedKeys[i])) return &it->second;
  }
  return nullptr;
}

namespace {

bool isSorted(const LogSeries& s) {
  for (qsizetype i = 1; i < s.size(); ++i)
    if (s.timeAt(i) < s.timeAt(i - 1)) return false;
  return true;
}

// Values of a series by time stamp; a later sample with the same stamp wins. Sorted series are
// walked with a cursor (the callers ask in ascending order), others go through a hash.
class TimeIndex {
 public:
  // The cursor path is only taken when the caller promises ascending queries and the series is
  // sorted, because pos_ never moves backwards. Otherwise every stamp goes into the hash, and a
  // later index with the same stamp overwrites the earlier one.
  TimeIndex(const LogSeries& s, bool queriesAscending) : s_(s), sorted_(queriesAscending && isSorted(s)) {
    if (!sorted_) {
      hash_.reserve(s.size());
      for (qsizetype i = 0; i < s.size(); ++i) hash_.insert(s.timeAt(i), i);
    }
  }
  // Sorted path, times [10, 20, 20, 30]: find(20) moves pos_ to 1, steps last to 2 and returns
  // value 2; a later find(30) resumes from pos_ 1.
  std::optional<double> find(qint64 t) {
    if (!sorted_) {
      const auto it = hash_.constFind(t);
      if (it == hash_.cend()) return std::nullopt;
      return s_.valueAt(*it);
    }
    const qsizetype n = s_.size();
    while (pos_ < n && s_.timeAt(pos_) < t) ++pos_;
    if (pos_ >= n || s_.timeAt(pos_) != t) return std::nullopt;
    qsizetype last = pos_;
    while (last + 1 < n && s_.timeAt(last + 1) == t) ++last;
    return s_.valueAt(last);
  }

 private:
  const LogSeries& s_;
  bool sorted_;
  qsizetype pos_ = 0;
  QHash<qint64, qsizetype> hash_;
};

// Example: input 3000, tailshaft 1000, ratio 2500 gives (3000 - 1000 x 2.5) / 100 = 5.
double slipOf(double i, double o, double r) {
  // Written as a test for "not positive" so that a value that is not a number passes it.
  if (i <= 0 || o <= 0 || r <= 0) return 0.0;
  const double slip = (i - o * (r / 1000.0)) / 100.0;
  return slip < 0 ? 0.0 : slip;
}

class ShiftTimer {
 public:
  explicit ShiftTimer(LogSeries& out) : out_(out) {}
  // Stamps are in microseconds, so the difference is divided by 1000 for milliseconds: a shift to
  // gear 3 first seen at 2,000,000 and reached at 2,450,000 gives 450. A new target value while a
  // shift is running restarts the timing from the current stamp.
  void feed(qint64 t, double target, double current) {
    if (!std::isfinite(target) || !std::isfinite(current)) {
      out_.appendInteger(t, 0);
      return;
    }
    const double tr = std::round(target);
    const double cr = std::round(current);
    if (tr == cr) {
      if (!start_) {
        out_.appendInteger(t, 0);
      } else {
        out_.appendInteger(t, (t - *start_) / 1000);
        start_.reset();
        target_.reset();
      }
      return;
    }
    if (!start_ || !target_ || *target_ != tr) {
      start_ = t;
      target_ = tr;
    }
    out_.appendInteger(t, 0);
  }

 private:
  LogSeries& out_;
  std::optional<qint64> start_;
  std::optional<double> target_;
};

}  // namespace

void computeSlip(SeriesMap& series) {
  const LogSeries* in = lookupSeries(series, inputShaftNames());
  const LogSeries* tail = lookupSeries(series, tailshaftNames());
  const LogSeries* ratio = lookupSeries(series, gearRatioNames());
  if (!in || !tail || !ratio) {
    series.erase(kSlip);
    return;
  }
  // Copies share the columns: the map may change below.
  const LogSeries input = *in, tailshaft = *tail, gearRatio = *ratio;
  LogSeries out;
  out.reserve(input.size());
  // The input's own order decides whether both indexes may walk with a cursor, since the queries
  // follow the input's times.
  const bool ascending = isSorted(input);
  TimeIndex tailIndex(tailshaft, ascending), ratioIndex(gearRatio, ascending);
  for (qsizetype k = 0; k < input.size(); ++k) {
    const qint64 t = input.timeAt(k);
    const auto o = tailIndex.find(t);
    if (!o) continue;
    const auto r = ratioIndex.find(t);
    if (!r) continue;
    out.appendReal(t, slipOf(input.valueAt(k), *o, *r), input.isUtcAt(k));
  }
  // When no stamp matches in all three series, samples are paired by position up to the shortest
  // length, stamped with the input's times.
  if (out.isEmpty()) {
    const qsizetype n = std::min({input.size(), tailshaft.size(), gearRatio.size()});
    for (qsizetype k = 0; k < n; ++k)
      out.appendReal(input.timeAt(k), slipOf(input.valueAt(k), tailshaft.valueAt(k), gearRatio.valueAt(k)),
                     input.isUtcAt(k));
  }
  series.insertOrAssign(kSlip, std::move(out));
}

void computeShiftTime(SeriesMap& series) {
  const LogSeries* tg = lookupSeries(series, targetGearNames());
  const LogSeries* cg = lookupSeries(series, currentGearNames());
  if (!tg || !cg) {
    series.erase(kShiftTime);
    return;
  }
  const LogSeries target = *tg, current = *cg;
  LogSeries out;
  out.reserve(target.size());
  ShiftTimer timer(out);
  // Queries follow the target series' times, so its order decides whether the cursor path is
  // allowed.
  TimeIndex currentIndex(current, isSorted(target));
  for (qsizetype k = 0; k < target.size(); ++k) {
    const auto c = currentIndex.find(target.timeAt(k));
    if (c) timer.feed(target.timeAt(k), target.valueAt(k), *c);
  }
  // Runs only when no target stamp matched; no samples were fed in the first pass, so the timer
  // starts with no shift pending.
  if (out.isEmpty()) {
    const qsizetype n = std::min(target.size(), current.size());
    for (qsizetype k = 0; k < n; ++k) timer.feed(target.timeAt(k), target.valueAt(k), current.valueAt(k));
  }
  series.insertOrAssign(kShiftTime, std::move(out));
}

void computeAll(SeriesMap& series) {
  computeSlip(series);
  computeShiftTime(series);
}

}  // namespace oskro::calculated
