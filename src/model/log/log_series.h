#pragma once

#include <QString>
#include <QtGlobal>
#include <bit>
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

// The samples of one channel, kept as columns: a time column (microseconds) and a value column.
// Each sample keeps its value's kind and its UTC flag; as long as every sample has the same kind
// and flag, these cost nothing per sample. Values are held in 16 or 32 bits while every value of
// the series is a whole number that fits (reals included: the kind says how to read them back),
// else as the 64 bits of the whole number or real, so every value reads back bit for bit.
// Copies share their columns until one of them changes. Series built row by row (LogRowsBuilder)
// also share one time column among them: a series reads its stamps from the start of the column
// and takes a copy of its own part the first time it needs a stamp the column does not have
// there. Reads hand out LogSample values.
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

  qsizetype size() const { return d_ ? static_cast<qsizetype>(d_->values.size()) : 0; }
  bool isEmpty() const { return size() == 0; }

  LogSample at(qsizetype i) const;
  LogSample operator[](qsizetype i) const { return at(i); }
  LogSample first() const { return at(0); }
  LogSample last() const { return at(size() - 1); }
  // The time (microseconds) of sample i.
  qint64 timeAt(qsizetype i) const { return (*d_->times)[static_cast<std::size_t>(i)]; }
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
  // True when both read their stamps from one time column.
  bool sharesTimesWith(const LogSeries& other) const { return d_ && other.d_ && d_->times == other.d_->times; }
  // The bytes the columns hold for their capacity (a shared time column counted whole).
  std::size_t heapBytes() const;
  // The bytes each value takes in the value column: 2, 4 or 8.
  int valueWidth() const { return d_ ? d_->values.width : 2; }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Sample by sample: equal times and flags, numerically equal values.
  bool operator==(const LogSeries& other) const;
  QString toString() const;

 private:
  friend class LogRowsBuilder;

  static constexpr std::uint8_t kReal = 1;
  static constexpr std::uint8_t kUtc = 2;

  // The values: whole numbers in 16 or 32 bits while every value fits, else the 64 bits of each
  // sample's whole number or real. One of the three vectors is in use, by `width`.
  struct Values {
    std::uint8_t width = 2;
    std::vector<std::int16_t> w16;
    std::vector<std::int32_t> w32;
    std::vector<std::uint64_t> w64;

    std::size_t size() const { return width == 2 ? w16.size() : width == 4 ? w32.size() : w64.size(); }
    std::size_t capacity() const { return width == 2 ? w16.capacity() : width == 4 ? w32.capacity() : w64.capacity(); }
    std::size_t heapBytes() const { return w16.capacity() * 2 + w32.capacity() * 4 + w64.capacity() * 8; }
    void reserve(std::size_t n);
    void shrinkToFit();
  };

  using TimeColumn = std::vector<qint64>;

  struct Data {
    // Never null; may be shared with other series and be longer than this one.
    std::shared_ptr<TimeColumn> times = std::make_shared<TimeColumn>();
    Values values;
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
  std::uint64_t bitsAt(std::size_t i) const;
  Data& detach();
  // Stores the value and its flags (the stamp is the caller's business).
  void pushValue(Data& d, std::uint64_t bits, std::uint8_t flags);
  void push(qint64 t, std::uint64_t bits, std::uint8_t flags);

  std::shared_ptr<Data> d_;
};

// Builds the series of one table whose rows each carry one stamp for all of their values (a
// device log: every channel of a line has the line's time). The rows' stamps are kept once, in a
// time column the series share; a series that misses a row or has two values in one keeps a copy
// of its own stamps from then on, so each series still gets exactly the stamps of its values.
// Used from one thread; the series it gives are ordinary series.
class LogRowsBuilder {
 public:
  // `rowsHint`: about how many rows will come (room is set aside for that many).
  explicit LogRowsBuilder(std::size_t seriesCount, qsizetype rowsHint = 0);

  // The stamp of the values that follow.
  void startRow(qint64 t);
  // A value of series `index` at the current row's stamp (after a first startRow).
  void appendReal(std::size_t index, double value, bool utc = false) {
    append(index, std::bit_cast<std::uint64_t>(value), static_cast<std::uint8_t>(LogSeries::kReal | (utc ? LogSeries::kUtc : 0)));
  }
  void appendInteger(std::size_t index, qint64 value, bool utc = false) {
    append(index, std::bit_cast<std::uint64_t>(value), utc ? LogSeries::kUtc : 0);
  }
  // The series, in index order (empty ones without storage); the builder starts over empty.
  std::vector<LogSeries> take();

 private:
  void append(std::size_t index, std::uint64_t bits, std::uint8_t flags);

  std::shared_ptr<LogSeries::TimeColumn> rows_;
  std::vector<LogSeries> series_;
  qsizetype rowsHint_ = 0;
};

// Channel name -> samples, in the order in which the channels first came. The one series map of
// the application: imported logs, the data logger's stores and decoded CAN signals. A copy costs
// one pointer per channel; the samples are shared until changed.
using SeriesMap = InsertionOrderedMap<QString, LogSeries>;

// The ISO-8601 text of a time stamp: year-month-dayThour:minute:second.millis, three more digits
// when the microseconds are not zero, "Z" for a UTC stamp (local stamps carry no zone).
QString logTimeText(qint64 microseconds, bool utc);

}  // namespace oskro
