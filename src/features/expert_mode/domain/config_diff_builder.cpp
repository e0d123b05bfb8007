/*
 * Compares two configurations and turns their differences into a flat list of ConfigDiff entries.
 * A configuration comes from a file (a bare config segment, or a ".gcub" backup whose DeviceData
 * also carries other segments) or from the loaded config after it is serialized again. Protobuf
 * reflection turns each message into two JSON trees built side by side: one for comparison and one
 * for display. The Comparer pairs entries of the maps, inputs and outputs lists by key, walks
 * their comparison trees, and reports added, removed and changed values using text from the
 * display trees. Other segments are compared by their bytes alone and shown as a size, a CRC32 and
 * a hex preview.
 */
#include "features/expert_mode/domain/config_diff_builder.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/utils/crc32.h"
#include "core/utils/number_text.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_json_utils.h"
#include "model/config/config_serializer.h"

namespace oskro {

using Json = nlohmann::ordered_json;

namespace {

// This field name is skipped twice: when trees are built with dropChannels, and again while
// walking objects in compareJson. So channel settings never appear as differences.
const QString kDataloggerChannel = QStringLiteral("dataloggerChannel");

// A parse failure throws std::runtime_error with the parseFailureText message instead of returning
// a partly parsed message. The size is narrowed to int because ParseFromArray takes an int.
config::ConfigData parseConfigPayload(const char* data, qsizetype size) {
  config::ConfigData config;
  if (!config.ParseFromArray(data, static_cast<int>(size))) throw std::runtime_error(parseFailureText("ConfigData").toStdString());
  return config;
}

// --- JSON of a message -----------------------------------------------------------------------

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// JSON has no literal for NaN or infinity, so those become strings. A whole number below 9.2e18 in
// magnitude becomes int64: 3.0 prints as 3 and compares equal to an integer 3, and the bound keeps
// the cast inside int64 range. For example, 2.5 stays 2.5 and -4.0 becomes -4.
Json realJson(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == std::trunc(v) && std::fabs(v) < 9.2e18) return static_cast<std::int64_t>(v);
  return v;
}

// Two trees at once: the comparison form (bytes as Base64) and the display form (bytes of at
// least 24 Base64 characters as "<n bytes>"). Only bytes fields take the byte-count form.
struct Trees {
  Json compare = Json::object();
  Json display = Json::object();
};

// These are declared ahead because scalar and messageTrees call each other for nested messages.
void scalar(const Message& m, const Reflection* r, const FieldDescriptor* f, int i, Json& cmp, Json& disp);
Trees messageTrees(const Message& m, bool dropChannels);

// Here i is the repeated index, or -1 for a singular field. Numbers, bools and enum numbers go
// into cmp and are copied to disp at the end. Bytes and nested messages fill the two trees
// differently, so they return early and skip that copy.
void scalar(const Message& m, const Reflection* r, const FieldDescriptor* f, int i, Json& cmp, Json& disp) {
  const bool rep = i >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: cmp = rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f); break;
    case FieldDescriptor::CPPTYPE_INT64: cmp = rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f); break;
    case FieldDescriptor::CPPTYPE_UINT32: cmp = rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f); break;
    case FieldDescriptor::CPPTYPE_UINT64: cmp = rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: cmp = realJson(rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f)); break;
    case FieldDescriptor::CPPTYPE_FLOAT: cmp = realJson(rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f)); break;
    case FieldDescriptor::CPPTYPE_BOOL: cmp = rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f); break;
    case FieldDescriptor::CPPTYPE_ENUM: cmp = rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f); break;
    case FieldDescriptor::CPPTYPE_STRING: {
      // GetStringReference may return a reference into scratch, so scratch must stay alive as long
      // as s is used.
      std::string scratch;
      const std::string& s = rep ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
      if (f->type() == FieldDescriptor::TYPE_BYTES) {
        // The comparison tree keeps the full Base64 text, so a change in any byte is seen. The
        // display tree shows "<n bytes>" only when tryFormatBase64Bytes accepts the text;
        // otherwise it shows the Base64 itself.
        const QString b64 = QString::fromLatin1(QByteArray::fromRawData(s.data(), static_cast<qsizetype>(s.size())).toBase64());
        cmp = b64.toStdString();
        disp = tryFormatBase64Bytes(b64).value_or(b64).toStdString();
        return;
      }
      cmp = s;
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      // Nested messages are always built with dropChannels set, whatever the outer call asked for.
      Trees t = messageTrees(rep ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f), true);
      cmp = std::move(t.compare);
      disp = std::move(t.display);
      return;
    }
  }
  disp = cmp;
}

// Every set field in field-number order; empty repeated and empty bytes fields left out; every
// "dataloggerChannel" dropped when asked.
Trees messageTrees(const Message& m, bool dropChannels) {
  const Reflection* r = m.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  r->ListFields(m, &fields);
  // Sorting by field number fixes the key order of the ordered_json objects. Equal messages
  // therefore give equal compact text in compareJson.
  std::sort(fields.begin(), fields.end(), [](auto* x, auto* y) { return x->number() < y->number(); });
  Trees out;
  for (const FieldDescriptor* f : fields) {
    if (dropChannels && QString::fromStdString(f->name()) == kDataloggerChannel) continue;
    if (f->is_repeated()) {
      const int n = r->FieldSize(m, f);
      // Leaving out empty lists makes an empty repeated field compare equal to one that was never
      // filled.
      if (n == 0) continue;
      Json cmp = Json::array(), disp = Json::array();
      for (int i = 0; i < n; ++i) {
        Json c, d;
        scalar(m, r, f, i, c, d);
        cmp.push_back(std::move(c));
        disp.push_back(std::move(d));
      }
      out.compare[f->name()] = std::move(cmp);
      out.display[f->name()] = std::move(disp);
    } else {
      if (f->type() == FieldDescriptor::TYPE_BYTES) {
        std::string scratch;
        // An empty singular bytes field is skipped, so it compares equal to an unset one.
        if (r->GetStringReference(m, f, &scratch).empty()) continue;
      }
      Json c, d;
      scalar(m, r, f, -1, c, d);
      out.compare[f->name()] = std::move(c);
      out.display[f->name()] = std::move(d);
    }
  }
  return out;
}

// This text is used only to test two subtrees for equality at the start of compareJson.
QString compactText(const Json& v) { return encodeJson(v, -1); }

// The value text of one side of a difference, from its display form.
QString formatValue(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) {
    const QString text = QString::fromStdString(value->get<std::string>());
    if (text.size() <= 260) return text;
    return text.left(260) + QStringLiteral("... (") + QString::number(text.size()) + QStringLiteral(" chars)");
  }
  if (value->is_boolean()) return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (value->is_number_float()) return doubleText(value->get<double>());
  if (value->is_number()) return QString::fromStdString(value->dump());
  return encodeJson(*value, 2);
}

// One list entry filed under its key: its position in the list, its message, its two trees and its
// display title.
struct Item {
  qsizetype index = 0;
  DiffMessage message;
  Trees trees;
  QString title;
};

// The key is chosen in this order: a positive id, then the alias with the type, then the position
// with the type. For example, id 0, alias "Pump" and type 3 give "alias:Pump:type:3". Entries with
// an id are paired by that id, so reordering them in the list is not reported.
template <typename T>
QString entityKey(const T& item, qsizetype index) {
  if (item.id() > 0) return QStringLiteral("id:") + QString::number(item.id());
  if (!item.alias().empty())
    return QStringLiteral("alias:") + QString::fromStdString(item.alias()) + QStringLiteral(":type:") + QString::number(item.type());
  return QStringLiteral("index:") + QString::number(index) + QStringLiteral(":type:") + QString::number(item.type());
}

// For maps the alias comes first. Without an alias, an id below 1 falls back to the position: id 0
// at position 2 gives "index:2".
QString mapEntityKey(const config::Map& map, qsizetype index) {
  if (!map.alias().empty()) return QStringLiteral("mapId:") + QString::fromStdString(map.alias());
  if (map.id() < 1) return QStringLiteral("index:") + QString::number(index);
  return QStringLiteral("id:") + QString::number(map.id());
}

// The title is the alias, or the kind when there is no alias, followed by the id and a number. For
// maps that number is maptunerid; for inputs and outputs it is the type.
QString entityTitle(const std::string& alias, const QString& kind, qint64 id, qint64 number) {
  return (alias.empty() ? kind : QString::fromStdString(alias)) + QStringLiteral("  id ") + QString::number(id) +
         QStringLiteral("  type ") + QString::number(number);
}

// Appends to the caller's vector. Before each paired entry is compared, section_ and both messages
// are set, and base copies them into every diff created under that entry.
class Comparer {
 public:
  explicit Comparer(std::vector<ConfigDiff>& diffs) : diffs_(diffs) {}

  template <typename T, typename KeyOf, typename TitleOf>
  void compareRepeated(const QString& section, const google::protobuf::RepeatedPtrField<T>& a,
                       const google::protobuf::RepeatedPtrField<T>& b, KeyOf keyOf, TitleOf titleOf) {
    std::map<QString, Item> left, right;
    const auto index = [&](const auto& list, std::map<QString, Item>& into) {
      for (int i = 0; i < list.size(); ++i) {
        const T& item = list.Get(i);
        // When two entries of one list share a key, the later one replaces the earlier in the
        // index.
        into[keyOf(item, i)] = Item{i, item, messageTrees(item, true), titleOf(item)};
      }
    };
    index(a, left);
    index(b, right);
    std::vector<QString> keys;
    for (const auto& [k, v] : left) keys.push_back(k);
    for (const auto& [k, v] : right)
      if (!left.count(k)) keys.push_back(k);
    // Keys are sorted as text, so diffs come out in key order; for example, "id:10" sorts before
    // "id:9".
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
      const auto l = left.find(key);
      const auto r = right.find(key);
      // An entry found on only one side gives a single added or removed diff holding its whole
      // display tree as indented JSON, not one diff per field.
      if (r == right.end() || l == left.end()) {
        const Item& present = l != left.end() ? l->second : r->second;
        ConfigDiff d;
        d.section = section;
        d.title = present.title;
        d.path = section + QStringLiteral(" / ") + present.title;
        const QString text = encodeJson(present.trees.display, 2);
        if (l != left.end()) {
          d.kind = DiffKind::removed;
          d.left = text;
          d.leftMessage = present.message;
        } else {
          d.kind = DiffKind::added;
          d.right = text;
          d.rightMessage = present.message;
        }
        diffs_.push_back(std::move(d));
        continue;
      }
      section_ = section;
      leftMessage_ = l->second.message;
      rightMessage_ = r->second.message;
      // The title of a paired entry always comes from the left side.
      const QString& title = l->second.title;
      compareJson(l->second.trees.compare, r->second.trees.compare,
                  l->second.trees.display, r->second.trees.display, section + QStringLiteral(" / ") + title, title);
    }
  }

 private:
  // If the compact texts are equal, nothing is reported. Two objects are walked key by key.
  // Anything else, such as arrays, scalars or mismatched kinds, gives one changed diff, so one
  // changed element of a repeated field reports the whole list.
  void compareJson(const Json& a, const Json& b, const Json& aDisp, const Json& bDisp,
                   const QString& path, const QString& title) {
    if (compactText(a) == compactText(b)) return;
    if (a.is_object() && b.is_object()) {
      std::vector<QString> names;
      for (const auto& [k, v] : a.items()) names.push_back(QString::fromStdString(k));
      for (const auto& [k, v] : b.items())
        if (!a.contains(k)) names.push_back(QString::fromStdString(k));
      std::sort(names.begin(), names.end());
      for (const QString& name : names) {
        if (name == kDataloggerChannel) continue;
        const std::string key = name.toStdString();
        const bool inA = a.contains(key), inB = b.contains(key);
        const QString p = path + QStringLiteral(" / ") + name;
        const QString t = title + QStringLiteral(": ") + name;
        if (inA && inB) {
          // The display tree has the same keys as the comparison tree, because messageTrees writes
          // each field into both, so at() finds the key on both sides.
          compareJson(a.at(key), b.at(key), aDisp.at(key), bDisp.at(key), p, t);
          continue;
        }
        ConfigDiff d = base(p, t);
        if (inA) {
          d.kind = DiffKind::removed;
          d.left = formatValue(&aDisp.at(key));
        } else {
          d.kind = DiffKind::added;
          d.right = formatValue(&bDisp.at(key));
        }
        diffs_.push_back(std::move(d));
      }
      return;
    }
    ConfigDiff d = base(path, title);
    d.kind = DiffKind::changed;
    d.left = formatValue(&aDisp);
    d.right = formatValue(&bDisp);
    diffs_.push_back(std::move(d));
  }

  ConfigDiff base(const QString& path, const QString& title) const {
    ConfigDiff d;
    d.section = section_;
    d.path = path;
    d.title = title;
    d.leftMessage = leftMessage_;
    d.rightMessage = rightMessage_;
    return d;
  }

  std::vector<ConfigDiff>& diffs_;
  QString section_;
  DiffMessage leftMessage_;
  DiffMessage rightMessage_;
};

// A missing segment map, a missing segment and an empty segment all count as absent.
std::optional<QByteArray> presentSegment(const ConfigSource& source, SegmentType type) {
  if (!source.segments) return std::nullopt;
  const QByteArray* bytes = source.segments->find(type);
  if (!bytes || bytes->isEmpty()) return std::nullopt;
  return *bytes;
}

}  // namespace

// The text must be at least 24 characters long and a multiple of 4. It is tried with the standard
// alphabet and then the URL-safe one, and decoding aborts on an invalid character. It must also be
// ASCII and decode to at least 8 bytes. For example, 24 valid characters decode to 18 bytes and
// give "<18 bytes>".
std::optional<QString> tryFormatBase64Bytes(const QString& text) {
  if (text.size() < 24 || text.size() % 4 != 0) return std::nullopt;
  for (const auto encoding : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), encoding | QByteArray::AbortOnBase64DecodingErrors);
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii && result && result.decoded.size() >= 8)
      return QLatin1Char('<') + QString::number(result.decoded.size()) + QStringLiteral(" bytes>");
  }
  return std::nullopt;
}

// Shows up to the first 32 bytes as two-digit hex and adds " ..." when the segment is longer. The
// CRC is padded to 8 hex digits.
QString formatSegmentBytes(const QByteArray& bytes) {
  QStringList preview;
  for (qsizetype i = 0; i < std::min<qsizetype>(32, bytes.size()); ++i)
    preview << QStringLiteral("%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16, QLatin1Char('0'));
  return QStringLiteral("Size: ") + QString::number(bytes.size()) + QStringLiteral(" bytes\n") +
         QStringLiteral("CRC32: 0x%1\n").arg(Crc32::compute(bytes), 8, 16, QLatin1Char('0')) + QStringLiteral("Preview: ") +
         preview.join(QLatin1Char(' ')) + (bytes.size() > 32 ? QStringLiteral(" ...") : QString());
}

// The first 4 bytes hold the payload length, read by readLe32 at offset 0. A length of 0xFFFFFFFF
// gives an empty ConfigData. A length of zero, or one longer than the bytes that follow, throws. A
// 10-byte segment with length 6 parses bytes 4 to 9, and length 7 throws. Bytes after the payload
// are ignored.
config::ConfigData decodeConfigSegment(const QByteArray& bytes) {
  if (bytes.size() < 4) throw BadStateError(QStringLiteral("Configuration file is too short."));
  const quint32 length = readLe32(bytes, 0);
  if (length == 0xFFFFFFFFu) return {};
  if (length != 0 && static_cast<quint64>(length) + 4 <= static_cast<quint64>(bytes.size()))
    return parseConfigPayload(bytes.constData() + 4, length);
  throw BadStateError(QStringLiteral("Configuration payload size is invalid."));
}

// Every segment is inserted, even an empty one; presentSegment later treats empty bytes as absent.
SegmentMap backupSegments(const config::DeviceData& data) {
  const auto bytes = [](const std::string& s) { return QByteArray::fromStdString(s); };
  SegmentMap map;
  map.insertOrAssign(SegmentType::config, bytes(data.config()));
  map.insertOrAssign(SegmentType::dynamicAdaptation, bytes(data.dynamicadaptation()));
  map.insertOrAssign(SegmentType::dynamicAdaptationBackup, bytes(data.dynamicadaptationbackup()));
  map.insertOrAssign(SegmentType::staticAdaptation, bytes(data.staticadaptation()));
  map.insertOrAssign(SegmentType::transmissionConfig, bytes(data.transmissionconfig()));
  map.insertOrAssign(SegmentType::valveAdaptation, bytes(data.valveadaptation()));
  return map;
}

// Names ending in ".gcub", in any letter case, are read as DeviceData and must contain a config
// segment. Any other file is taken as a bare config segment and has no segment map.
ConfigSource decodeConfigFile(const QString& fileName, const QByteArray& bytes) {
  if (fileName.toLower().endsWith(QStringLiteral(".gcub"))) {
    config::DeviceData data;
    if (!data.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())))
      throw std::runtime_error(parseFailureText("DeviceData").toStdString());
    if (data.config().empty()) throw BadStateError(QStringLiteral("Backup does not contain a configuration segment."));
    return {fileName, decodeConfigSegment(QByteArray::fromStdString(data.config())), backupSegments(data)};
  }
  return {fileName, decodeConfigSegment(bytes), std::nullopt};
}

// The loaded config is serialized and parsed back, so it reaches the comparer as the same message
// type a file gives.
ConfigSource currentConfigSource(const ConfigDeserialize& loaded) {
  const QByteArray payload = ConfigSerializer(loaded).serialize();
  return {QStringLiteral("Current config"), parseConfigPayload(payload.constData(), payload.size()), std::nullopt};
}

// Maps, inputs and outputs are compared first, then the raw segments. The segment loop runs only
// if at least one side has a segment map. The config segment is not in that loop because it has
// already been compared field by field.
std::vector<ConfigDiff> ConfigDiffBuilder::build() {
  std::vector<ConfigDiff> diffs;
  Comparer comparer(diffs);
  comparer.compareRepeated(QStringLiteral("Maps"), a_.config.maps(), b_.config.maps(), mapEntityKey,
                           [](const config::Map& m) { return entityTitle(m.alias(), QStringLiteral("Map"), m.id(), m.maptunerid()); });
  comparer.compareRepeated(QStringLiteral("Inputs"), a_.config.inputs(), b_.config.inputs(),
                           entityKey<config::Input>,
                           [](const config::Input& i) { return entityTitle(i.alias(), QStringLiteral("Input"), i.id(), i.type()); });
  comparer.compareRepeated(QStringLiteral("Outputs"), a_.config.outputs(), b_.config.outputs(),
                           entityKey<config::Output>,
                           [](const config::Output& o) { return entityTitle(o.alias(), QStringLiteral("Output"), o.id(), o.type()); });
  if (a_.segments || b_.segments) {
    for (SegmentType type : {SegmentType::dynamicAdaptationBackup, SegmentType::dynamicAdaptation, SegmentType::valveAdaptation,
                             SegmentType::transmissionConfig, SegmentType::staticAdaptation}) {
      const auto left = presentSegment(a_, type);
      const auto right = presentSegment(b_, type);
      if ((!left && !right) || (left && right && *left == *right)) continue;
      ConfigDiff d;
      d.section = QStringLiteral("Segments");
      d.title = segmentLabel(type);
      d.path = QStringLiteral("Segments / ") + d.title;
      // A segment missing on the left counts as added, one missing on the right counts as removed,
      // and one present on both sides with different bytes counts as changed.
      d.kind = !left ? DiffKind::added : !right ? DiffKind::removed : DiffKind::changed;
      d.segment = type;
      d.leftBytes = left;
      d.rightBytes = right;
      if (left) d.left = formatSegmentBytes(*left);
      if (right) d.right = formatSegmentBytes(*right);
      diffs.push_back(std::move(d));
    }
  }
  return diffs;
}

}  // namespace oskro
