/*
 * Reads a CANbuseXport XML export into frames and channels, each channel carrying a ready
 * CanbusInputConfiguration, and turns chosen channels into CanbusSignalInput devices. parseXmlFile
 * runs canx::parse on a worker thread through QtConcurrent and resumes when it finishes. Parse
 * errors cross the thread as text and are rethrown as CanxFormatError. The shared alive_ flag lets
 * a coroutine that resumes after the importer is destroyed skip storing the result. channels()
 * flattens what was stored, and importChannels registers each new input with the factory's frame
 * table and adds it to the model.
 */
#include "model/kinds/canx_importer.h"

#include <QCoro/QCoroFuture>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
#include <variant>

#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canx_input_group.h"

namespace oskro {
namespace {

using Message = config::CanbusInputConfiguration;

// An integer attribute: optionally signed, decimal or hexadecimal after "0x". Any
// other text (or a number beyond 64 bits) counts as absent.
std::optional<qint64> readInteger(const QXmlStreamAttributes& attributes, QLatin1String name) {
  if (!attributes.hasAttribute(name)) return std::nullopt;
  QStringView text = attributes.value(name).trimmed();
  bool negative = false;
  // One leading sign is allowed before an optional 0x prefix, so -0x10 gives -16.
  if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
    negative = text.front() == QLatin1Char('-');
    text = text.mid(1);
  }
  int base = 10;
  if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
    base = 16;
    text = text.mid(2);
  }
  if (text.isEmpty()) return std::nullopt;
  quint64 magnitude = 0;
  for (QChar c : text) {
    const int digit = c.isDigit() ? c.digitValue() : base == 16 && c.isLetter() ? QString(c).toInt(nullptr, 16) : -1;
    // Non-ASCII characters are rejected even when Qt gives them a digit value.
    if (digit < 0 || digit >= base || c.unicode() > 0x7F) return std::nullopt;
    // Checked before multiplying, so magnitude * base + digit stays within 64 unsigned bits.
    if (magnitude > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + static_cast<quint64>(digit);
  }
  constexpr quint64 maxPositive = static_cast<quint64>(std::numeric_limits<qint64>::max());
  if (negative) {
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted and built by unsigned negation.
    if (magnitude > maxPositive + 1) return std::nullopt;
    return static_cast<qint64>(0 - magnitude);
  }
  if (magnitude > maxPositive) return std::nullopt;
  return static_cast<qint64>(magnitude);
}

// The "canbusID" of a "mob": hexadecimal, with or without "0x".
std::optional<qint64> readBaseId(const QXmlStreamAttributes& attributes) {
  QString text = attributes.value(QLatin1String("canbusID")).toString().trimmed().toLower();
  const qsizetype prefix = text.indexOf(QLatin1String("0x"));
  // Only the first 0x is removed, wherever it occurs, so 0x100 and 100 both give 256.
  if (prefix >= 0) text.remove(prefix, 2);
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 16);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Wrapping 64-bit sum: outside input must not overflow into undefined behaviour.
qint64 wrappingAdd(qint64 a, qint64 b) {
  return static_cast<qint64>(static_cast<quint64>(a) + static_cast<quint64>(b));
}

bool fitsUInt32(qint64 value) { return value >= 0 && value <= std::numeric_limits<quint32>::max(); }

struct ByteEncoding {
  const char* type;
  Message::InputType wireType;
  quint32 length;
};
constexpr ByteEncoding kByteEncodings[] = {
    {"u8", Message::UnsignedLittleEndian, 1},      {"s8", Message::SignedLittleEndian, 1},
    {"u16-le", Message::UnsignedLittleEndian, 2},  {"u16-be", Message::UnsignedBigEndian, 2},
    {"s16-le", Message::SignedLittleEndian, 2},    {"s16-be", Message::SignedBigEndian, 2},
    {"u32-le", Message::UnsignedLittleEndian, 4},  {"u32-be", Message::UnsignedBigEndian, 4},
    {"s32-le", Message::SignedLittleEndian, 4},    {"s32-be", Message::SignedBigEndian, 4},
    {"float-le", Message::FloatLittleEndian, 4},   {"float-be", Message::FloatBigEndian, 4},
};

CanxChannel readChannel(const QXmlStreamAttributes& attributes, const CanxFrame& frame, qint64 canId,
                        CanxIdType idType) {
  CanxChannel channel;
  channel.name = attributes.hasAttribute(QLatin1String("id")) ? attributes.value(QLatin1String("id")).toString()
                                                               : QStringLiteral("Unnamed");
  channel.frameId = frame.id;
  channel.byteOffset = readInteger(attributes, QLatin1String("byteOffset")).value_or(0);
  channel.type = attributes.value(QLatin1String("type")).toString();
  channel.canId = canId;

  Message& m = channel.configuration;
  // The message id keeps only the low 32 bits of canId; importChannels puts the full value back
  // when the two differ.
  m.set_messageid(static_cast<quint32>(static_cast<quint64>(canId)));
  m.set_messageidtype(idType);
  const auto bitPosition = readInteger(attributes, QLatin1String("bitPosition"));
  const auto bitCount = readInteger(attributes, QLatin1String("bitCount"));
  if (bitPosition && bitCount) {
    // Bit fields count bits from the start of the frame.
    qint64 offset = 0;
    // Example: byteOffset 2 and bitPosition 3 give bit offset 19. On overflow, or for a result
    // outside 32 unsigned bits, the offset is not set.
    if (!__builtin_mul_overflow(channel.byteOffset, qint64{8}, &offset) &&
        !__builtin_add_overflow(offset, *bitPosition, &offset) && fitsUInt32(offset))
      m.set_offset(static_cast<quint32>(offset));
    if (fitsUInt32(*bitCount)) m.set_length(static_cast<quint32>(*bitCount));
    // The type is set to BitField only for these four names; other types leave it unset in the
    // bit-field case.
    if (channel.type == QLatin1String("u8") || channel.type == QLatin1String("s8") ||
        channel.type == QLatin1String("u16-le") || channel.type == QLatin1String("s16-le"))
      m.set_type(Message::BitField);
    return channel;
  }
  // Byte channels keep the offset in bytes and take type and length from the table. An unknown
  // type leaves both unset, and an offset outside 32 unsigned bits is not set.
  if (fitsUInt32(channel.byteOffset)) m.set_offset(static_cast<quint32>(channel.byteOffset));
  for (const auto& encoding : kByteEncodings) {
    if (channel.type == QLatin1String(encoding.type)) {
      m.set_type(encoding.wireType);
      m.set_length(encoding.length);
      break;
    }
  }
  return channel;
}

QString errorText(const QXmlStreamReader& reader) {
  return QStringLiteral("The file is not well-formed XML (line %1, column %2): %3")
      .arg(reader.lineNumber())
      .arg(reader.columnNumber())
      .arg(reader.errorString());
}

// The parse of a worker thread: its result or the error text.
using Outcome = std::variant<canx::ParseResult, QString>;

Outcome parseOutcome(const QString& text, std::optional<qint64> baseId, CanxIdType idType) {
  try {
    return canx::parse(text, baseId, idType);
  } catch (const CanxFormatError& e) {
    return QString::fromStdString(e.what());
  }
}

}  // namespace

QString CanxChannel::key() const { return frameId + QLatin1Char(':') + name + QLatin1Char(':') + QString::number(byteOffset); }

namespace canx {

ParseResult parse(const QString& text, std::optional<qint64> baseId, CanxIdType idType) {
  ParseResult result;
  QXmlStreamReader reader(text);
  // Entity references are expanded from the document's own declarations only;
  // external ones are never fetched.
  QString rootName;
  bool mobSeen = false;
  bool inMob = false;
  int depth = 0;
  int mobDepth = -1;
  qint64 base = 0;
  CanxFrame* frame = nullptr;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QStringView name = reader.name();
      if (depth == 1) {
        rootName = name.toString();
      } else if (depth == 2 && !mobSeen && name == QLatin1String("mob") && rootName == QLatin1String("CANbuseXport")) {
        mobSeen = true;
        inMob = true;
        mobDepth = depth;
        const auto attributes = reader.attributes();
        if (attributes.hasAttribute(QLatin1String("id"))) result.moduleId = attributes.value(QLatin1String("id")).toString();
        result.moduleBaseId = readBaseId(attributes).value_or(0);
        // A base id given by the caller overrides the module's own canbusID.
        base = baseId ? *baseId : result.moduleBaseId;
      } else if (inMob && depth == mobDepth + 1 && name == QLatin1String("frame")) {
        const auto attributes = reader.attributes();
        CanxFrame next;
        next.id = attributes.value(QLatin1String("id")).toString();
        next.offset = readInteger(attributes, QLatin1String("offset")).value_or(0);
        result.frames.push_back(std::move(next));
        // frame is taken right after each push_back, so it points at the last frame even when the
        // vector reallocates.
        frame = &result.frames.back();
      } else if (frame && depth == mobDepth + 2 && name == QLatin1String("channel")) {
        // Only channels directly inside a frame are read. Their CAN id is the base plus the frame
        // offset, wrapping in 64 bits.
        frame->channels.push_back(readChannel(reader.attributes(), *frame, wrappingAdd(base, frame->offset), idType));
      }
    } else if (token == QXmlStreamReader::EndElement) {
      // depth still holds the closing element's depth here, so these checks compare against the
      // frame and mob levels before depth is lowered.
      if (inMob && depth == mobDepth + 1) frame = nullptr;
      if (inMob && depth == mobDepth) inMob = false;
      --depth;
    }
  }
  // Malformed XML throws with its line and column, even after some frames were collected.
  if (reader.hasError()) throw CanxFormatError(errorText(reader).toStdString());
  result.isCanx = rootName == QLatin1String("CANbuseXport");
  // A well-formed document with a different root gives isCanx false and no frames.
  if (!result.isCanx) result.frames.clear();
  return result;
}

}  // namespace canx

CanBusPresetCanxImporter::CanBusPresetCanxImporter(CanbusFactory& f, IODeviceModel& m)
    : factory(f), model(m), alive_(std::make_shared<bool>(true)) {}

CanBusPresetCanxImporter::~CanBusPresetCanxImporter() { *alive_ = false; }

QCoro::Task<bool> CanBusPresetCanxImporter::parseXmlFile(QString text, std::optional<qint64> baseId,
                                                         CanxIdType idType) {
  // The flag is copied into the coroutine, so it can still be read after the importer is destroyed
  // during the await.
  const std::shared_ptr<bool> alive = alive_;
  Outcome outcome = co_await QtConcurrent::run(parseOutcome, std::move(text), baseId, idType);
  if (const auto* error = std::get_if<QString>(&outcome)) throw CanxFormatError(error->toStdString());
  auto& result = std::get<canx::ParseResult>(outcome);
  // A document that is not CANbuseXport returns false and leaves the earlier results untouched.
  if (!result.isCanx) co_return false;
  if (*alive) {
    frames_ = std::move(result.frames);
    moduleId_ = std::move(result.moduleId);
    moduleBaseId_ = result.moduleBaseId;
  }
  co_return true;
}

std::vector<CanxChannel> CanBusPresetCanxImporter::channels() const {
  std::vector<CanxChannel> result;
  for (const auto& frame : frames_)
    for (const auto& channel : frame.channels) result.push_back(channel);
  return result;
}

void CanBusPresetCanxImporter::importChannels(const std::vector<CanxChannel>& channels, qint64 canbusId,
                                              const QString& name) {
  std::vector<std::unique_ptr<CanbusSignalInput>> inputs;
  for (const auto& channel : channels) {
    auto input = std::make_unique<CanbusSignalInput>(factory.inputFrames.get());
    const config::CanbusInputConfiguration copy = channel.configuration;
    input->setValues(copy);
    // An identifier beyond 32 bits stays as computed, so that writing reports it
    // instead of sending a cut-down one.
    if (channel.canId != qint64{copy.messageid()}) input->frameId->setValue(channel.canId);
    input->setItemName(channel.name);
    // The input joins the frame table before setPin, so the network listener updates a record that
    // is already registered.
    factory.inputFrames->addInputFrame(input.get());
    input->setPin(canbusId);
    inputs.push_back(std::move(input));
  }
  const QString groupName = name.trimmed();
  // A non-empty name puts all inputs into one CanxInputGroup, even when channels is empty.
  // Otherwise each input is added to the model on its own.
  if (!groupName.isEmpty()) {
    model.addDevice(std::make_unique<CanxInputGroup>(groupName, std::move(inputs)));
    return;
  }
  for (auto& input : inputs) model.addDevice(std::move(input));
}

}  // namespace oskro
