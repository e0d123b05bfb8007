#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "config.pb.h"
#include "link/device_repository.h"

namespace google::protobuf {
class Message;
}

namespace oskro {

// The text report of a decoded segment, the per-item detail texts and the segment encoder.

// "Decoded <label>", payload size, CRC text, the header fields, every block and the JSON form.
QString formatConfigData(SegmentType type, qint64 payloadSize, const QString& crcText, const config::ConfigData& config);
// "0x" and the 32-bit little-endian number at the offset as 8 lower-case hex digits; needs 4
// bytes there.
QString formatTrailerCrc(const QByteArray& bytes, qsizetype offset);

QString formatCanbus(const config::ConfigData& config);
QString formatInputs(const config::ConfigData& config);
QString formatOutputs(const config::ConfigData& config);
QString formatMaps(const config::ConfigData& config);
QString formatDrivers(const config::ConfigData& config);
QString formatEstimations(const config::ConfigData& config);
// Each item as indent + text + line feed; none gives indent + "none".
QString formatItems(const QStringList& items, const QString& indent = QStringLiteral("  "));

QString mapDetails(const config::Map& map);
QString estimationDetails(const config::Estimations& estimation);
QString driverDetails(const config::Driver& driver);
QString outputDetails(const config::Output& output);
QString inputDetails(const config::Input& input);
QString canbusDetails(const config::Canbus& canbus);

// One line per set field in field-number order, "name: value"; nested messages between
// "name: {" and "}" with two more blanks of indent; texts unquoted, bytes as "[1, 2]",
// enumerations by name, reals and booleans as the number texts. Unknown fields follow as
// "<number>: <value>".
QString debugText(const google::protobuf::Message& message, const QString& indent = QString());

// The segment image of a configuration: payload length, payload and Crc32 of both.
QByteArray serializeSegment(const config::ConfigData& config);

}  // namespace oskro
