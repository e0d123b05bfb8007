#pragma once

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/utils/insertion_ordered_map.h"
#include "model/log/log_sample.h"

namespace oskro {

// The samples of one channel, kept as columns: a time column (microseconds) and a value column
// (the 64 bits of a whole number or of a real). Each sample keeps its value's kind and its UTC
// flag; as long as every sample has the same kind and flag, these cost nothing per sample.
// Copies share their columns until one of them changes (16 bytes per sample when uniform).
// Reads hand out LogSample values.
class LogSeries {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = LogSample;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = LogSample;

    const_iterator() = default;
    const_iterator(const LogSeries* series, qsizetype index) : series_(series), index_(index) {}
    LogSample operator*() const { return series_->at(index_); }
    LogSample operator[](difference_type n) const { return series_->at(index_ + n); }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { auto c = *this; ++index_; return c; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { auto c = *this; --index_; return c; }
    const_iterator& operator+=(difference_type n) { index_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.index_ - b.index_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    const LogSeries* series_ = nullptr;
    qsizetype index_ = 0;
  };

  LogSeries() = default;
  LogSeries(std::initializer_list<LogSample> samples);

  qsizetype size() const { return d_ ? static_cast<qsizetype>(d_->t.size()) : 0; }
  bool isEmpty() const { return size() == 0; }

  LogSample at(qsizetype i) const;
  LogSample operator[](qsizetype i) const { return at(i); }
  LogSample first() const { return at(0); }
  LogSample last() const { return at(size() - 1); }
  // The time (microseconds) of sample i.
  qint64 timeAt(qsizetype i) const { return d_->t[static_cast<std::size_t>(i)]; }
  // The value of sample i as a real.
  double valueAt(qsizetype i) const;
  bool isRealAt(qsizetype i) const { return flagsAt(i) & kReal; }
  bool isUtcAt(qsizetype i) const { return flagsAt(i) & kUtc; }

  // The smallest and largest value, NaN left out (infinities count); none when no value is a
  // number. Remembered with the columns and extended over what was appended since, so asking
  // again costs only the new samples; copies share what was found. Asked from one thread at a
  // time.
  std::optional<std::pair<double, double>> valueRange() const;

  void append(const LogSample& sample);
  void appendInteger(qint64 t, qint64 value, bool utc = false);
  void appendReal(qint64 t, double value, bool utc = false);
  void reserve(qsizetype n);
  void clear() { d_.reset(); }
  // Gives back reserved room that is far from used.
  void squeeze();

  // The samples from `pos` on, at most `length` of them (all when negative).
  LogSeries mid(qsizetype pos, qsizetype length = -1) const;

  // True when both share the same columns (a copy not changed since).
  bool sharesStorageWith(const LogSeries& other) const { return d_ && d_ == other.d_; }
  // The bytes the columns hold for their capacity.
  std::size_t heapBytes() const;

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Sample by sample: equal times and flags, numerically equal values.
  bool operator==(const LogSeries& other) const;
  QString toString() const;

 private:
  static constexpr std::uint8_t kReal = 1;
  static constexpr std::uint8_t kUtc = 2;

  struct Data {
    std::vector<qint64> t;
    std::vector<std::uint64_t> bits;
    std::vector<std::uint8_t> flags;  // empty while every sample has `uniform`
    std::uint8_t uniform = 0;
    // valueRange over the first `rangedCount` samples (columns only ever grow).
    mutable std::size_t rangedCount = 0;
    mutable double lo = 0;
    mutable double hi = 0;
    mutable bool anyNumber = false;
  };

  std::uint8_t flagsAt(qsizetype i) const {
    return d_->flags.empty() ? d_->uniform : d_->flags[static_cast<std::size_t>(i)];
  }
  Data& detach();
  void push(qint64 t, std::uint64_t bits, std::uint8_t flags);

  std::shared_ptr<Data> d_;
};

// Channel name -> samples, in the order in which the channels first came. The one series map of
// the application: imported logs, the data logger's stores and decoded CAN signals. A copy costs
// one pointer per channel; the samples are shared until changed.
using SeriesMap = InsertionOrderedMap<QString, LogSeries>;

// The ISO-8601 text of a time stamp: year-month-dayThour:minute:second.millis, three more digits
// when the microseconds are not zero, "Z" for a UTC stamp (local stamps carry no zone).
QString logTimeText(qint64 microseconds, bool utc);

}  // namespace oskro
