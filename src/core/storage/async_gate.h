#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <coroutine>
#include <deque>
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

// Runs steps one at a time, in the order they asked for their turn. A step holds its
// turn while the returned Turn lives; one step's failure does not stop the next.
//
// The waiting steps are kept in a queue of their own and each is resumed exactly once,
// when the turn is handed to it (on a later turn of the event loop, so a step that
// ends its turn never runs the next one inside its own stack).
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

  SerialQueue() = default;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  QCoro::Task<Turn> acquire() {
    co_await TurnAwaiter{this};
    co_return Turn(this);
  }

 private:
  struct TurnAwaiter {
    SerialQueue* queue;
    bool await_ready() const noexcept {
      if (queue->busy_) return false;
      queue->busy_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { queue->waiters_.push_back(waiter); }
    void await_resume() const noexcept {}
  };

  void release() {
    if (waiters_.empty()) {
      busy_ = false;
      return;
    }
    // The turn passes straight to the next waiter: busy_ stays set, so nobody can slip in.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QTimer::singleShot(0, &context_, [next] { next.resume(); });
  }

  QObject context_;  // no hand-over runs after the queue is gone
  std::deque<std::coroutine_handle<>> waiters_;
  bool busy_ = false;
};

}  // namespace oskro
