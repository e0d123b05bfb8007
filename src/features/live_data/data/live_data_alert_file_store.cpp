/*
 * Reads and writes a unit's alert rules through decodeAlertRules and encodeAlertRules, one file
 * per serial number. Each call first yields one turn of the event loop.
 */
#include "features/live_data/data/live_data_alert_file_store.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <chrono>

#include "core/base/timing.h"
#include "core/storage/atomic_file.h"
#include "core/storage/storage_paths.h"

namespace oskro {

QString LiveDataAlertFileStore::filePath(const QString& serial) {
  return QDir(getDeviceAlertsPath(serial)).filePath(QString::fromLatin1(kFileName));
}

QCoro::Task<std::vector<LiveDataAlertRule>> LiveDataAlertFileStore::load(QString serial) {
  co_await timing::laterTurn();
  std::vector<LiveDataAlertRule> rules;
  if (serial.isEmpty()) co_return rules;
  try {
    QFile file(filePath(serial));
    if (!file.exists()) co_return rules;
    if (!file.open(QIODevice::ReadOnly)) co_return rules;
    rules = decodeAlertRules(file.readAll());
  } catch (const std::exception& e) {
    qDebug() << "[LiveDataAlertFileStore.load]" << e.what();
    // Any thrown failure while locating, opening or decoding is logged and ends as an empty list.
    rules.clear();
  }
  co_return rules;
}

QCoro::Task<> LiveDataAlertFileStore::save(QString serial, std::vector<LiveDataAlertRule> rules) {
  co_await timing::laterTurn();
  if (serial.isEmpty()) co_return;
  // The whole text is encoded before the file is touched, so an encoding error leaves the old file
  // in place.
  const QByteArray text = encodeAlertRules(rules).toUtf8();
  writeFileAtomically(filePath(serial), text);
}

}  // namespace oskro
