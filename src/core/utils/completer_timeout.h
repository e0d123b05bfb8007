#pragma once

#include <QString>
#include <chrono>
#include <stdexcept>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <string>
#include <typeinfo>

#include "core/base/timing.h"
#include "core/utils/completer.h"

namespace oskro {

// A lost answer: the awaited completion did not complete in time.
class TimeoutException : public std::runtime_error {
 public:
  explicit TimeoutException(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }
  QString toString() const { return QStringLiteral("TimeoutException: ") + message_; }

 private:
  QString message_;
};

namespace CompleterTimeout {

#if defined(__cpp_lib_source_location)
using CallerLocation = std::source_location;
#else
// Where std::source_location is missing (clang 14 with this standard library), the
// compiler's own builtin gives the caller's function name.
struct CallerLocation {
  const char* name = "";
  static constexpr CallerLocation current(const char* function = __builtin_FUNCTION()) { return {function}; }
  constexpr const char* function_name() const { return name; }
};
#endif

inline constexpr std::chrono::seconds kLimit{10};

// Readable name of a type for the time-out message ("QString", "QList<int>").
QString typeName(const std::type_info& type);

// The calling function's name as "Class.method" from a compiler's function signature;
// "unknown" when it cannot be read.
QString callerName(const char* functionSignature);

// "Completer<T> timed out after 10s (called from caller)".
QString timeoutMessage(const QString& typeName, const QString& caller);

// The completion's result limited to 10 seconds (scaled by the timing source). A value
// or failure that arrives in time passes unchanged; otherwise a TimeoutException.
template <typename T>
QCoro::Task<T> withTimeout(Completer<T> completer,
                           CallerLocation caller = CallerLocation::current()) {
  auto result = co_await completer.waitFor(timing::scaled(kLimit));
  if (!result) {
    const char* type = std::is_void_v<T> ? "void" : nullptr;
    throw TimeoutException(timeoutMessage(type ? QString::fromLatin1(type) : typeName(typeid(T)),
                                          callerName(caller.function_name())));
  }
  if constexpr (!std::is_void_v<T>) co_return std::move(*result);
}

}  // namespace CompleterTimeout
}  // namespace oskro
