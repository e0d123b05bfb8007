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
// it safely. Share it through std::shared_ptr and co_await *completion.
template <typename T = void>
class Completion {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

 public:
  bool isSettled() const { return settled_; }

  template <typename U = T>
    requires(!std::is_void_v<U>)
  void resolve(U value) {
    if (settled_) return;
    value_.emplace(std::move(value));
    settle();
  }

  template <typename U = T>
    requires std::is_void_v<U>
  void resolve() {
    if (settled_) return;
    value_.emplace(true);
    settle();
  }

  void reject(std::exception_ptr error) {
    if (settled_) return;
    error_ = std::move(error);
    settle();
  }

  // Awaitable interface.
  bool await_ready() const noexcept { return settled_; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { waiter_ = waiter; }
  T await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!std::is_void_v<T>) return std::move(*value_);
  }

 private:
  void settle() {
    settled_ = true;
    if (!waiter_) return;
    auto waiter = std::exchange(waiter_, {});
    if (!QCoreApplication::instance()) {
      waiter.resume();
      return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }

  bool settled_ = false;
  std::optional<Stored> value_;
  std::exception_ptr error_;
  std::coroutine_handle<> waiter_;
};

}  // namespace oskro
