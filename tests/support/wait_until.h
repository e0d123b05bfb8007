#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace oskro::test {

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it held.
// Wakes on events, not on a fixed sleep.
template <typename Predicate>
bool waitUntil(Predicate done, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                    static_cast<int>(qMin<qint64>(deadline.remainingTime(), 50)));
  }
  return true;
}

}  // namespace oskro::test
