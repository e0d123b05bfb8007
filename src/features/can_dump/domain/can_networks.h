#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "features/can_dump/domain/can_signal.h"

namespace oskro {

class CanbusNetwork;
class ConfigDeserialize;

// A CAN identifier typed by the user: "0x" and hex digits; hex digits alone (so "100" is 0x100);
// else a decimal integer with an optional sign. Nothing for anything else.
std::optional<qint64> parseCanIdSafe(const QString& text);

// A frame identifier typed into a frame dialog, checked against its frame type: the value, or
// the message that says why it cannot be used.
struct CanIdCheck {
  std::optional<qint64> id;
  QString error;
};
CanIdCheck checkFrameId(const QString& text, bool extended);

// The networks of the configuration's model that sit on the CAN pins of its device type,
// ascending by CAN ID; a pin channel without a network is skipped. Empty without a configuration.
std::vector<CanbusNetwork*> getCanNetworks(const ConfigDeserialize* config);

// The identifier filter of the CAN tables: the trimmed, lower-cased text is a prefix of the
// identifier written in lower-case hex without leading zeros; an empty text matches everything.
bool matchesFrameIdFilter(std::uint32_t msgId, const QString& filterText);

// A yes/no value that tells its listeners when it changes (the expert flag of one tab).
class BoolNotifier : public QObject {
  Q_OBJECT
 public:
  explicit BoolNotifier(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}
  bool value() const { return value_; }
  void setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    emit changed(value_);
  }
 signals:
  void changed(bool value);

 private:
  bool value_;
};

// The signal definitions shared by every expert view of the CAN dump page.
class CanSignalListNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const CanSignalList& value() const { return value_; }
  void setValue(CanSignalList value) {
    value_ = std::move(value);
    emit changed();
  }
 signals:
  void changed();

 private:
  CanSignalList value_;
};

}  // namespace oskro
