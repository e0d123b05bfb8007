#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <exception>
#include <memory>
#include <utility>

namespace oskro {

// The outcome of one piece of work that any number of coroutines can wait on: pending
// until `finish` is called, then done for good, with or without a failure.
class SharedOutcome : public QObject {
  Q_OBJECT

 public:
  bool isDone() const { return done_; }
  bool failed() const { return error_ != nullptr; }

  void finish(std::exception_ptr error = nullptr) {
    if (done_) return;
    done_ = true;
    error_ = std::move(error);
    emit finished();
  }

  // Waits until the work is done and rethrows its failure. The caller keeps the
  // outcome alive while waiting (see wait()).
  static QCoro::Task<> wait(std::shared_ptr<SharedOutcome> outcome) {
    if (!outcome->done_) co_await qCoro(outcome.get(), &SharedOutcome::finished);
    if (outcome->error_) std::rethrow_exception(outcome->error_);
  }

 signals:
  void finished();

 private:
  bool done_ = false;
  std::exception_ptr error_;
};

class SerialQueueSignal : public QObject {
  Q_OBJECT

 signals:
  void released();
};

// Runs steps one at a time, in the order they asked for their turn. A step holds its
// turn while the returned Turn lives; one step's failure does not stop the next.
class SerialQueue {
 public:
  class Turn {
   public:
    explicit Turn(SerialQueue* queue) : queue_(queue) {}
    Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (queue_) queue_->release();
    }

   private:
    SerialQueue* queue_;
  };

  QCoro::Task<Turn> acquire() {
    const quint64 ticket = next_++;
    while (ticket != serving_ || busy_) co_await qCoro(&signal_, &SerialQueueSignal::released);
    busy_ = true;
    co_return Turn(this);
  }

 private:
  void release() {
    busy_ = false;
    ++serving_;
    emit signal_.released();
  }

  SerialQueueSignal signal_;
  quint64 next_ = 0;
  quint64 serving_ = 0;
  bool busy_ = false;
};

}  // namespace oskro
