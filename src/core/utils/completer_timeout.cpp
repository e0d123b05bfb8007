/*
 * Builds the text of a completer time-out message. typeName gives a readable type name from the
 * demangler. callerName cuts the function name out of a compiler's function signature.
 * timeoutMessage joins the two with the limit in seconds. tidy strips the namespace prefixes that
 * both names share.
 */
#include "core/utils/completer_timeout.h"

#include <cxxabi.h>

#include <QRegularExpression>
#include <cstdlib>
#include <memory>

namespace oskro::CompleterTimeout {

namespace {

// Also closes nested template brackets: "QList<QList<int> >" becomes "QList<QList<int>>".
QString tidy(QString name) {
  name.remove(QStringLiteral("oskro::"));
  name.remove(QStringLiteral("std::__cxx11::"));
  name.remove(QStringLiteral("{anonymous}::"));
  name.remove(QStringLiteral("(anonymous namespace)::"));
  name.replace(QStringLiteral("> >"), QStringLiteral(">>"));
  return name;
}

}  // namespace

// Falls back to the mangled name when demangling fails. The unique_ptr frees the buffer from
// __cxa_demangle with std::free.
QString typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return QString::fromLatin1(type.name());
  return tidy(QString::fromLatin1(demangled.get()));
}

// Example: for "QCoro::Task<int> oskro::Foo::bar(int)", the first "(" at depth 0 ends the name and
// the blank before "oskro" starts it. tidy then gives "Foo::bar", which becomes "Foo.bar".
QString callerName(const char* functionSignature) {
  const QString signature = functionSignature ? QString::fromLatin1(functionSignature) : QString();
  // The name ends at the parameter list: the first "(" outside template brackets.
  int depth = 0;
  qsizetype open = -1;
  for (qsizetype i = 0; i < signature.size(); ++i) {
    const QChar c = signature[i];
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (c == '(' && depth == 0) {
      open = i;
      break;
    }
  }
  // A bare name (the builtin where std::source_location is missing) has no parameter list.
  if (open < 0) open = signature.size();
  // A null or empty signature, or one that begins with "(", gives "unknown".
  if (open <= 0) return QStringLiteral("unknown");
  // It starts after the last blank outside template brackets (before it: the return type).
  depth = 0;
  qsizetype start = 0;
  for (qsizetype i = open - 1; i >= 0; --i) {
    const QChar c = signature[i];
    if (c == '>') ++depth;
    else if (c == '<') --depth;
    else if (c == ' ' && depth == 0) {
      start = i + 1;
      break;
    }
  }
  QString name = tidy(signature.mid(start, open - start));
  name.replace(QStringLiteral("::"), QStringLiteral("."));
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_<>.]+$"));
  // Blanks, commas or "*" left from template arguments or operators fail the pattern and give
  // "unknown".
  return valid.match(name).hasMatch() ? name : QStringLiteral("unknown");
}

// kLimit is the unscaled limit, so the message shows it even when the timing source scales the
// actual wait.
QString timeoutMessage(const QString& typeName, const QString& caller) {
  return QStringLiteral("Completer<%1> timed out after %2s (called from %3)")
      .arg(typeName)
      .arg(static_cast<long long>(kLimit.count()))
      .arg(caller);
}

}  // namespace oskro::CompleterTimeout
