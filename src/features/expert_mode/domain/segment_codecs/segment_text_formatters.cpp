/*
 * Builds the readable reports shown for decoded configuration segments. formatConfigData writes a
 * summary page with the header values, counts and one-line items for each list, and ends with the
 * JSON form from formatConfigDataJson. The *Details functions write a page for a single item and
 * append withProtobuf, which adds a generic field dump produced by debugText through protobuf
 * reflection. debugText and appendField recurse through nested messages and unknown fields.
 * serializeSegment goes the other way: it serializes a configuration and hands the bytes to
 * ConfigSerializer::frame.
 */
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <vector>

#include "core/utils/crc32.h"
#include "core/utils/number_text.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_json_utils.h"
#include "model/config/config_serializer.h"

namespace oskro {

namespace {
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

QString num(qint64 v) { return QString::number(v); }
QString real(double v) { return doubleText(v); }
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString str(const std::string& s) { return QString::fromStdString(s); }
QString quoted(const std::string& s) { return QLatin1Char('"') + str(s) + QLatin1Char('"'); }
QString bytesLength(const std::string& s) { return num(static_cast<qint64>(s.size())); }
// fromRawData does not copy, so s must outlive the call; segmentToHex builds its own string before
// returning.
QString hexOf(const std::string& s) {
  return segmentToHex(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())));
}
// The indent for items nested under the four-blank sub-headings of formatCanbus, which is two
// blanks deeper than those headings.
const QString kSixBlanks = QStringLiteral("      ");

template <typename Device>
QString deviceItem(const Device& d, const QString& typeName) {
  return QLatin1Char('#') + num(d.id()) + QStringLiteral(" logger=") + num(d.dataloggerchannel()) +
         QStringLiteral(" type=") + num(d.type()) + QStringLiteral(" (") + typeName + QStringLiteral(") pin=") +
         num(d.pin()) + QStringLiteral(" alias=") + quoted(d.alias()) + QStringLiteral(" min=") +
         real(d.minvalue()) + QStringLiteral(" max=") + real(d.maxvalue()) + QStringLiteral(" unit=") +
         quoted(d.unit()) + QStringLiteral(" config=") + bytesLength(d.config()) + QStringLiteral(" bytes");
}

QStringList inputFrameItems(const google::protobuf::RepeatedPtrField<config::CanbusInputFrameDescription>& frames) {
  QStringList items;
  for (const auto& f : frames) items << QStringLiteral("id=") + num(f.messageid());
  return items;
}
QStringList outputFrameItems(const google::protobuf::RepeatedPtrField<config::CanbusOutputFrameDescription>& frames) {
  QStringList items;
  for (const auto& f : frames)
    items << QStringLiteral("msgId=") + num(f.messageid()) + QStringLiteral(" period=") + num(f.period()) +
                 QStringLiteral(" frameLength=") + num(f.framelength()) + QStringLiteral(" updateIfDirty=") +
                 flag(f.updateifdirty());
  return items;
}

// Adds the reflection dump below a details page, at the default indent of debugText.
QString withProtobuf(QString text, const Message& message) {
  text += QStringLiteral("\nProtobuf\n");
  text += debugText(message);
  return text;
}

template <typename Device>
QString deviceDetails(const Device& d, const QString& kind, const QString& typeName) {
  QString t;
  t += kind + QStringLiteral(" #") + num(d.id()) + QLatin1Char('\n');
  t += QStringLiteral("alias: ") + str(d.alias()) + QLatin1Char('\n');
  t += QStringLiteral("type: ") + num(d.type()) + QStringLiteral(" (") + typeName + QStringLiteral(")\n");
  t += QStringLiteral("pin: ") + num(d.pin()) + QLatin1Char('\n');
  t += QStringLiteral("dataloggerChannel: ") + num(d.dataloggerchannel()) + QLatin1Char('\n');
  t += QStringLiteral("minValue: ") + real(d.minvalue()) + QLatin1Char('\n');
  t += QStringLiteral("maxValue: ") + real(d.maxvalue()) + QLatin1Char('\n');
  t += QStringLiteral("unit: ") + str(d.unit()) + QLatin1Char('\n');
  t += QStringLiteral("config bytes: ") + bytesLength(d.config()) + QLatin1Char('\n');
  t += QStringLiteral("config: ") + hexOf(d.config()) + QLatin1Char('\n');
  return withProtobuf(t, d);
}

// Gives the values separated by ", ", each one formatted by doubleText; an empty list gives an
// empty string.
QString joinReals(const google::protobuf::RepeatedField<double>& values) {
  QString out;
  for (int i = 0; i < values.size(); ++i) {
    if (i) out += QStringLiteral(", ");
    out += real(values.Get(i));
  }
  return out;
}

QString fieldValue(const Message& m, const Reflection* r, const FieldDescriptor* f, int index);

// index is -1 for a singular field and otherwise the element of a repeated field. Each element of
// a repeated field gets its own "name: ..." line.
void appendField(const Message& m, const Reflection* r, const FieldDescriptor* f, int index, const QString& indent,
                 QString& out) {
  const QString name = QString::fromStdString(f->name());
  if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    // Nested messages are written as a block with braces, and debugText is called again with two
    // more blanks of indent for their fields.
    const Message& nested = index < 0 ? r->GetMessage(m, f) : r->GetRepeatedMessage(m, f, index);
    out += indent + name + QStringLiteral(": {\n");
    out += debugText(nested, indent + QStringLiteral("  "));
    out += indent + QStringLiteral("}\n");
    return;
  }
  QString value = fieldValue(m, r, f, index);
  out += indent + name + QStringLiteral(": ") + value + QLatin1Char('\n');
}

QString fieldValue(const Message& m, const Reflection* r, const FieldDescriptor* f, int i) {
  // The same negative-index rule as in appendField chooses between the repeated and the singular
  // getter.
  const bool rep = i >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return num(rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f));
    case FieldDescriptor::CPPTYPE_INT64: return num(rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f));
    case FieldDescriptor::CPPTYPE_UINT32: return num(rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f));
    case FieldDescriptor::CPPTYPE_UINT64:
      // UINT64 skips num, because casting to qint64 would show values above the qint64 maximum as
      // negative numbers.
      return QString::number(rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f));
    case FieldDescriptor::CPPTYPE_DOUBLE: return real(rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f));
    case FieldDescriptor::CPPTYPE_FLOAT: return real(rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f));
    case FieldDescriptor::CPPTYPE_BOOL: return flag(rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f));
    case FieldDescriptor::CPPTYPE_ENUM:
      return QString::fromStdString((rep ? r->GetRepeatedEnum(m, f, i) : r->GetEnum(m, f))->name());
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratch;
      // The reference may point into scratch, so scratch has to stay alive while s is in use,
      // which it does until this block returns.
      const std::string& s = rep ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
      // Ordinary strings are written unquoted. Bytes fields are written as a list of decimal byte
      // values, so the bytes 0x01 0xff give "[1, 255]".
      if (f->type() != FieldDescriptor::TYPE_BYTES) return str(s);
      QString list = QStringLiteral("[");
      for (size_t k = 0; k < s.size(); ++k) {
        if (k) list += QStringLiteral(", ");
        list += num(static_cast<unsigned char>(s[k]));
      }
      return list + QLatin1Char(']');
    }
    // Message fields never reach this function, because appendField handles them first; so the
    // empty return is never used for them.
    case FieldDescriptor::CPPTYPE_MESSAGE: break;
  }
  return {};
}

// Fields that the schema does not know are printed by number alone. Varints are shown in decimal,
// fixed-width values in unpadded hex, and length-delimited data in quoted hex. Groups recurse with
// two more blanks of indent.
void appendUnknown(const google::protobuf::UnknownFieldSet& set, const QString& indent, QString& out) {
  using google::protobuf::UnknownField;
  for (int i = 0; i < set.field_count(); ++i) {
    const UnknownField& u = set.field(i);
    const QString head = indent + num(u.number()) + QStringLiteral(": ");
    switch (u.type()) {
      case UnknownField::TYPE_VARINT: out += head + QString::number(u.varint()) + QLatin1Char('\n'); break;
      case UnknownField::TYPE_FIXED32: out += head + QStringLiteral("0x") + QString::number(u.fixed32(), 16) + QLatin1Char('\n'); break;
      case UnknownField::TYPE_FIXED64: out += head + QStringLiteral("0x") + QString::number(u.fixed64(), 16) + QLatin1Char('\n'); break;
      case UnknownField::TYPE_LENGTH_DELIMITED: out += head + QLatin1Char('"') + hexOf(u.length_delimited()) + QStringLiteral("\"\n"); break;
      case UnknownField::TYPE_GROUP:
        out += head + QStringLiteral("{\n");
        appendUnknown(u.group(), indent + QStringLiteral("  "), out);
        out += indent + QStringLiteral("}\n");
        break;
    }
  }
}
}  // namespace

QString debugText(const Message& message, const QString& indent) {
  const Reflection* r = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  // ListFields gives only the fields that are present, so fields that are unset are left out of
  // the dump.
  r->ListFields(message, &fields);
  // The explicit sort puts the output in field-number order.
  std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
  QString out;
  for (const FieldDescriptor* f : fields) {
    if (f->is_repeated()) {
      const int n = r->FieldSize(message, f);
      for (int i = 0; i < n; ++i) appendField(message, r, f, i, indent, out);
    } else {
      appendField(message, r, f, -1, indent, out);
    }
  }
  // Unknown fields come after all known ones, at the same indent.
  appendUnknown(r->GetUnknownFields(message), indent, out);
  return out;
}

QString formatTrailerCrc(const QByteArray& bytes, qsizetype offset) {
  // Reads the stored little-endian word at offset, which must have 4 bytes available, and writes
  // it as 8 zero-padded lower-case hex digits; 0x1a gives "0x0000001a".
  return QStringLiteral("0x%1").arg(readLe32(bytes, offset), 8, 16, QLatin1Char('0'));
}

QString formatItems(const QStringList& items, const QString& indent) {
  // An empty list still gives one line, so every heading in a report is followed by something.
  if (items.isEmpty()) return indent + QStringLiteral("none\n");
  QString out;
  for (const QString& item : items) out += indent + item + QLatin1Char('\n');
  return out;
}

QString formatCanbus(const config::ConfigData& config) {
  // Matches the "none" line that formatItems writes for empty lists, using its two-blank form.
  if (config.canbus_size() == 0) return QStringLiteral("  none\n");
  QString out;
  for (const auto& c : config.canbus()) {
    out += QStringLiteral("  CAN ") + num(c.canbusid()) + QStringLiteral(": baudrate=") + num(c.baudrate()) +
           QStringLiteral(" fdEnable=") + flag(c.fdenable()) + QStringLiteral(" fdBaudrate=") + num(c.fdbaudrate()) +
           QStringLiteral(" termination=") + flag(c.enabletermination()) + QLatin1Char('\n');
    out += QStringLiteral("    Standard input frames:\n") + formatItems(inputFrameItems(c.standardinputframes()), kSixBlanks);
    out += QStringLiteral("    Extended input frames:\n") + formatItems(inputFrameItems(c.extendedinputframes()), kSixBlanks);
    out += QStringLiteral("    Standard output frames:\n") + formatItems(outputFrameItems(c.standardoutputframes()), kSixBlanks);
    out += QStringLiteral("    Extended output frames:\n") + formatItems(outputFrameItems(c.extendedoutputframes()), kSixBlanks);
    QStringList handlers;
    for (const auto& h : c.entityhandler())
      handlers << QStringLiteral("type=") + num(h.type()) + QStringLiteral(" config=") + bytesLength(h.config()) + QStringLiteral(" bytes");
    out += QStringLiteral("    Entity handlers:\n") + formatItems(handlers, kSixBlanks);
  }
  return out;
}

QString formatInputs(const config::ConfigData& config) {
  QStringList items;
  // Each line carries both the type number and its name, so an undefined type shows as "(Unknown)"
  // next to its number.
  for (const auto& i : config.inputs()) items << deviceItem(i, inputTypeName(i.type()));
  return formatItems(items);
}

QString formatOutputs(const config::ConfigData& config) {
  QStringList items;
  for (const auto& o : config.outputs()) items << deviceItem(o, outputTypeName(o.type()));
  return formatItems(items);
}

QString formatMaps(const config::ConfigData& config) {
  QStringList items;
  for (const auto& m : config.maps())
    items << QLatin1Char('#') + num(m.id()) + QStringLiteral(" alias=") + quoted(m.alias()) + QStringLiteral(" tuner=") +
                 num(m.maptunerid()) + QStringLiteral(" type=") + mapTypeName(m.type()) + QStringLiteral(" config=") +
                 bytesLength(m.config()) + QStringLiteral(" bytes");
  return formatItems(items);
}

QString formatDrivers(const config::ConfigData& config) {
  QStringList items;
  for (const auto& d : config.drivers())
    items << QLatin1Char('#') + num(d.id()) + QStringLiteral(" type=") + num(d.type()) + QStringLiteral(" config=") +
                 bytesLength(d.config()) + QStringLiteral(" bytes");
  return formatItems(items);
}

QString formatEstimations(const config::ConfigData& config) {
  QStringList items;
  // The p and theta arrays are given only as counts in this summary; estimationDetails lists their
  // values.
  for (const auto& e : config.estimationdata())
    items << QLatin1Char('#') + num(e.id()) + QStringLiteral(" size=") + num(e.size()) + QStringLiteral(" pValues=") +
                 num(e.pvalues_size()) + QStringLiteral(" thetaValues=") + num(e.thetavalues_size()) +
                 QStringLiteral(" initialized=") + flag(e.initialized()) + QStringLiteral(" enableSaturation=") +
                 flag(e.enablesaturation()) + QStringLiteral(" dynamicSaturation=") + flag(e.dynamicsaturation()) +
                 QStringLiteral(" yMin=") + real(e.yminsaturation()) + QStringLiteral(" yMax=") + real(e.ymaxsaturation());
  return formatItems(items);
}

// The caller supplies payloadSize and crcText; this function only prints them and does not check
// either one against the configuration.
QString formatConfigData(SegmentType type, qint64 payloadSize, const QString& crcText, const config::ConfigData& config) {
  const QString notSet = QStringLiteral("not set");
  QString t;
  t += QStringLiteral("Decoded ") + segmentLabel(type) + QLatin1Char('\n');
  t += QStringLiteral("Payload size: ") + num(payloadSize) + QStringLiteral(" bytes\n");
  t += QStringLiteral("CRC trailer: ") + crcText + QLatin1Char('\n');
  // Optional header fields that are absent show as "not set"; they are never shown as 0 or an
  // empty string.
  t += QStringLiteral("Version: ") + (config.has_version() ? num(config.version()) : notSet) + QLatin1Char('\n');
  t += QStringLiteral("Device: ") + (config.has_zozno() ? str(config.zozno()) : notSet) + QLatin1Char('\n');
  t += QStringLiteral("Description: ") + (config.has_devicedescription() ? str(config.devicedescription()) : notSet) +
       QLatin1Char('\n');
  t += QLatin1Char('\n');
  t += QStringLiteral("CAN buses: ") + num(config.canbus_size()) + QLatin1Char('\n') + formatCanbus(config);
  t += QStringLiteral("Inputs: ") + num(config.inputs_size()) + QLatin1Char('\n') + formatInputs(config);
  t += QStringLiteral("Outputs: ") + num(config.outputs_size()) + QLatin1Char('\n') + formatOutputs(config);
  t += QStringLiteral("Maps: ") + num(config.maps_size()) + QLatin1Char('\n') + formatMaps(config);
  t += QStringLiteral("Drivers: ") + num(config.drivers_size()) + QLatin1Char('\n') + formatDrivers(config);
  t += QStringLiteral("Estimations: ") + num(config.estimationdata_size()) + QLatin1Char('\n') + formatEstimations(config);
  QStringList routers;
  for (const auto& r : config.canbusrouter())
    routers << QStringLiteral("source=") + num(r.sourcecanbusid()) + QStringLiteral(" destination=") +
                   num(r.destinationcanbusid());
  t += QStringLiteral("CAN routers: ") + num(config.canbusrouter_size()) + QLatin1Char('\n') + formatItems(routers);
  // The same configuration is repeated below this marker as indented JSON, so the JSON section
  // always ends the report.
  t += QStringLiteral("\n--- JSON ---\n");
  t += formatConfigDataJson(config);
  return t;
}

QString mapDetails(const config::Map& map) {
  QString t;
  t += QStringLiteral("Map #") + num(map.id()) + QLatin1Char('\n');
  t += QStringLiteral("alias: ") + str(map.alias()) + QLatin1Char('\n');
  t += QStringLiteral("mapTunerId: ") + num(map.maptunerid()) + QLatin1Char('\n');
  // The type is shown by its full enum name, and by its number when the enum does not define it.
  t += QStringLiteral("type: ") + mapTypeName(map.type()) + QLatin1Char('\n');
  t += QStringLiteral("config bytes: ") + bytesLength(map.config()) + QLatin1Char('\n');
  t += QStringLiteral("config: ") + hexOf(map.config()) + QLatin1Char('\n');
  return withProtobuf(t, map);
}

QString estimationDetails(const config::Estimations& e) {
  QString t;
  t += QStringLiteral("Estimation #") + num(e.id()) + QLatin1Char('\n');
  t += QStringLiteral("size: ") + num(e.size()) + QLatin1Char('\n');
  t += QStringLiteral("initialized: ") + flag(e.initialized()) + QLatin1Char('\n');
  t += QStringLiteral("enableSaturation: ") + flag(e.enablesaturation()) + QLatin1Char('\n');
  t += QStringLiteral("dynamicSaturation: ") + flag(e.dynamicsaturation()) + QLatin1Char('\n');
  t += QStringLiteral("yMinSaturation: ") + real(e.yminsaturation()) + QLatin1Char('\n');
  t += QStringLiteral("yMaxSaturation: ") + real(e.ymaxsaturation()) + QLatin1Char('\n');
  // The arrays are written in full here, unlike the counts that formatEstimations shows.
  t += QStringLiteral("pValues: ") + joinReals(e.pvalues()) + QLatin1Char('\n');
  t += QStringLiteral("thetaValues: ") + joinReals(e.thetavalues()) + QLatin1Char('\n');
  return withProtobuf(t, e);
}

QString driverDetails(const config::Driver& d) {
  QString t;
  t += QStringLiteral("Driver #") + num(d.id()) + QLatin1Char('\n');
  t += QStringLiteral("type: ") + num(d.type()) + QLatin1Char('\n');
  t += QStringLiteral("config bytes: ") + bytesLength(d.config()) + QLatin1Char('\n');
  t += QStringLiteral("config: ") + hexOf(d.config()) + QLatin1Char('\n');
  return withProtobuf(t, d);
}

QString outputDetails(const config::Output& output) {
  return deviceDetails(output, QStringLiteral("Output"), outputTypeName(output.type()));
}

QString inputDetails(const config::Input& input) {
  return deviceDetails(input, QStringLiteral("Input"), inputTypeName(input.type()));
}

QString canbusDetails(const config::Canbus& c) {
  QString t;
  t += QStringLiteral("CAN ") + num(c.canbusid()) + QLatin1Char('\n');
  t += QStringLiteral("baudrate: ") + num(c.baudrate()) + QLatin1Char('\n');
  t += QStringLiteral("fdEnable: ") + flag(c.fdenable()) + QLatin1Char('\n');
  t += QStringLiteral("fdBaudrate: ") + num(c.fdbaudrate()) + QLatin1Char('\n');
  t += QStringLiteral("enableTermination: ") + flag(c.enabletermination()) + QLatin1Char('\n');
  t += QLatin1Char('\n');
  t += QStringLiteral("Standard input frames\n") + formatItems(inputFrameItems(c.standardinputframes()));
  t += QStringLiteral("Extended input frames\n") + formatItems(inputFrameItems(c.extendedinputframes()));
  t += QStringLiteral("Standard output frames\n") + formatItems(outputFrameItems(c.standardoutputframes()));
  t += QStringLiteral("Extended output frames\n") + formatItems(outputFrameItems(c.extendedoutputframes()));
  QStringList handlers;
  for (const auto& h : c.entityhandler())
    handlers << QStringLiteral("type=") + num(h.type()) + QStringLiteral("\n  config=") + hexOf(h.config());
  t += QStringLiteral("Entity handlers\n") + formatItems(handlers);
  return withProtobuf(t, c);
}

QByteArray serializeSegment(const config::ConfigData& config) {
  std::string payload;
  // The payload is the plain protobuf encoding of the whole ConfigData, and
  // ConfigSerializer::frame wraps it to form the segment image.
  config.SerializeToString(&payload);
  return ConfigSerializer::frame(QByteArray::fromStdString(payload));
}

}  // namespace oskro
