#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace oskro {

// Awaits one emission of a signal, or a time limit. The result is the signal's arguments
// (one alone, several as a tuple, none as an empty tuple), or nothing when the limit passed
// first.
//
// The emission reaches the waiter through the event loop. Both connections are made in
// the name of an object the awaiter owns, so an emission queued just as the limit passes
// goes with the awaiter: it never reaches a coroutine that has gone on, or ended.
template <typename T, typename Signal>
class SignalWait {
 public:
  using Result = std::optional<typename QCoro::detail::args_tuple<std::remove_cvref_t<Signal>>::type>;

  SignalWait(T* sender, Signal signal, std::optional<std::chrono::milliseconds> limit = std::nullopt)
      : state_(std::make_shared<State>(sender, signal, limit)) {}

  bool await_ready() const noexcept { return state_->sender.isNull(); }

  void await_suspend(std::coroutine_handle<> waiting) {
    State* s = state_.get();
    s->waiting = waiting;
    QObject::connect(
        s->sender.data(), s->signal, &s->context,
        [s](auto&&... args) {
          if (s->done) return;
          s->result.emplace(std::forward<decltype(args)>(args)...);
          s->finish();
        },
        Qt::QueuedConnection);
    if (s->limit) {
      s->timer.setSingleShot(true);
      QObject::connect(&s->timer, &QTimer::timeout, &s->context, [s] { s->finish(); });
      s->timer.start(*s->limit);
    }
  }

  Result await_resume() { return std::move(state_->result); }

 private:
  // Shared by the copies the compiler may make of the awaiter; it goes with the last one.
  struct State {
    State(T* sender, Signal signal, std::optional<std::chrono::milliseconds> limit)
        : sender(sender), signal(signal), limit(limit) {}
    void finish() {
      if (done) return;
      done = true;
      timer.stop();
      if (sender) QObject::disconnect(sender.data(), nullptr, &context, nullptr);
      waiting.resume();  // may end the coroutine, and the awaiter with it
    }
    QPointer<T> sender;
    Signal signal;
    std::optional<std::chrono::milliseconds> limit;
    std::coroutine_handle<> waiting;
    Result result;
    bool done = false;
    QObject context;  // receives both connections; its queued calls go with it
    QTimer timer;
  };
  std::shared_ptr<State> state_;
};

// The same as a task that starts at once: listening begins before the caller goes on.
template <typename T, typename Signal>
QCoro::Task<typename SignalWait<T, Signal>::Result> waitForSignal(T* sender, Signal signal,
                                                                  std::chrono::milliseconds limit) {
  co_return co_await SignalWait<T, Signal>(sender, signal, limit);
}

}  // namespace oskro
