#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace oskro {

// A one-shot result that one coroutine awaits and some other code settles later, with a value or
// an exception. The first settlement wins. The waiting coroutine is resumed from the event loop
// (never from inside the code that settles it), so a signal handler or a destructor may settle
// it safely.
//
// Copies share one state (the coroutine machinery may copy an awaitable before awaiting it), so
// hand copies around freely: `Completion<int> done; ...; int v = co_await done;`.
template <typename T = void>
class Completion {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

  struct State {
    bool settled = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
  };

 public:
  bool isSettled() const { return state_->settled; }

  template <typename U = T>
    requires(!std::is_void_v<U>)
  void resolve(U value) const {
    if (state_->settled) return;
    state_->value.emplace(std::move(value));
    settle();
  }

  template <typename U = T>
    requires std::is_void_v<U>
  void resolve() const {
    if (state_->settled) return;
    state_->value.emplace(true);
    settle();
  }

  void reject(std::exception_ptr error) const {
    if (state_->settled) return;
    state_->error = std::move(error);
    settle();
  }

  // Rejects and resumes the waiting coroutine before returning. For owners that are being
  // destroyed: their waiters must end now, since the event loop may not turn again (at exit).
  void rejectNow(std::exception_ptr error) const {
    if (state_->settled) return;
    state_->error = std::move(error);
    settle(true);
  }

  // Awaitable interface.
  bool await_ready() const noexcept { return state_->settled; }
  void await_suspend(std::coroutine_handle<> waiter) const noexcept { state_->waiter = waiter; }
  T await_resume() const {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
  }

 private:
  void settle(bool now = false) const {
    state_->settled = true;
    if (!state_->waiter) return;
    auto waiter = std::exchange(state_->waiter, {});
    if (now || !QCoreApplication::instance()) {
      waiter.resume();
      return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace oskro
