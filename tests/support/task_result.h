#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace oskro::test {

// What a coroutine ended with: its value, or the text of the exception it threw.
template <typename T>
struct TaskResult {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  bool finished = false;
  std::optional<Value> value;
  std::optional<std::string> error;

  bool ok() const { return finished && value.has_value(); }
};

namespace detail {
// The result lives on the heap: a task that outlives runTask's limit may still end later.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskResult<T>> result,
                      QPointer<QEventLoop> loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      result->value.emplace();
    } else {
      result->value.emplace(co_await task);
    }
  } catch (const std::exception& e) {
    result->error = e.what();
  } catch (...) {
    result->error = "unknown exception";
  }
  result->finished = true;
  if (loop) loop->quit();
}
}  // namespace detail

// Runs the event loop until the task ends (or `limit` passes, leaving finished false).
template <typename T>
TaskResult<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto result = std::make_shared<TaskResult<T>>();
  QEventLoop loop;
  detail::capture(std::move(task), result, QPointer<QEventLoop>(&loop));
  if (!result->finished) {
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return *result;
}

}  // namespace oskro::test
