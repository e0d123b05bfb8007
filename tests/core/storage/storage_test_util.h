#pragma once

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace oskro::storage_test {

namespace detail {
template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<Stored<T>>& value, std::exception_ptr& error) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      value.emplace();
    } else {
      value.emplace(co_await std::move(task));
    }
  } catch (...) {
    error = std::current_exception();
  }
}
}  // namespace detail

// Runs the event loop until the task has finished and gives its result; its failure is
// rethrown here.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<detail::Stored<T>> value;
  std::exception_ptr error;
  QCoro::waitFor(detail::capture(std::move(task), value, error));
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace oskro::storage_test
