#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/utils/signal_wait.h"

namespace oskro {

// Emitted once when a completer completes (with a value or a failure).
class CompletionNotifier : public QObject {
  Q_OBJECT
 signals:
  void completed();
};

// A pending completion: one side completes it with a value or a failure, any number of
// coroutines await it. Copies share the same completion.
template <typename T>
class Completer {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  // Each returns false when the completion had already completed (the first one wins).
  template <typename U = T>
    requires(!std::is_void_v<U>)
  bool complete(U value) {
    if (state_->done) return false;
    state_->value.emplace(std::move(value));
    return finish();
  }
  template <typename U = T>
    requires std::is_void_v<U>
  bool complete() {
    if (state_->done) return false;
    state_->value.emplace();
    return finish();
  }
  bool completeError(std::exception_ptr error) {
    if (state_->done) return false;
    state_->error = std::move(error);
    return finish();
  }

  bool isCompleted() const { return state_->done; }

  // The result, awaited without a limit. A failure is rethrown.
  QCoro::Task<T> future() const {
    auto state = state_;
    if (!state->done) co_await SignalWait(&state->notifier, &CompletionNotifier::completed);
    co_return take(*state);
  }

  // The result, or an empty optional when `limit` (already scaled) passes first.
  // The completion itself stays pending after a time-out.
  QCoro::Task<std::optional<Stored>> waitFor(std::chrono::milliseconds limit) const {
    auto state = state_;
    if (!state->done) {
      const auto fired = co_await SignalWait(&state->notifier, &CompletionNotifier::completed, limit);
      if (!fired && !state->done) co_return std::optional<Stored>();
    }
    if (state->error) std::rethrow_exception(state->error);
    // Spelled out: a bare std::monostate would select the task's own empty alternative.
    co_return std::optional<Stored>(*state->value);
  }

 private:
  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    CompletionNotifier notifier;
  };

  bool finish() {
    state_->done = true;
    auto keep = state_;  // a receiver may drop the last other copy
    emit keep->notifier.completed();
    return true;
  }
  static T take(State& state) {
    if (state.error) std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>) return *state.value;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace oskro
