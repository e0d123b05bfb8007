// Reads arbitrary text as a CANX file and imports every channel it finds. Malformed
// documents must fail with CanxFormatError, never crash; imported inputs must write
// or report why they cannot, and decode any frame.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canx_importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte holds options and the rest is the text, so an empty input has nothing to read.
  if (size == 0) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  // Bit 0 asks for rebasing and bit 1 picks extended identifiers; for example, a first byte of
  // 0x03 gives both, with a rebase value of 3 * 0x1000 = 0x3000.
  const bool rebase = data[0] & 1;
  const auto idType = data[0] & 2 ? oskro::config::CanbusInputConfiguration::Extended
                                  : oskro::config::CanbusInputConfiguration::Standard;
  oskro::canx::ParseResult result;
  try {
    result = oskro::canx::parse(text, rebase ? std::optional<qint64>(data[0] * 0x1000) : std::nullopt, idType);
  } catch (const oskro::CanxFormatError&) {
    return 0;
  }
  std::vector<oskro::CanxChannel> channels;
  for (const auto& frame : result.frames)
    for (const auto& channel : frame.channels) channels.push_back(channel);

  oskro::IODeviceModel model;
  oskro::CanbusFactory factory(model);
  oskro::CanBusPresetCanxImporter importer(factory, model);
  // Bit 2 chooses between a named group and an empty name.
  importer.importChannels(channels, 1, (data[0] & 4) ? QStringLiteral("Group") : QString());
  // The whole input, option byte included, also serves as raw frame bytes, and fromRawData makes
  // no copy.
  const QByteArray frame = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (auto* input : model.inputDevices()) {
    auto* signal = static_cast<oskro::CanbusSignalInput*>(input);
    try {
      // A DeviceConfigError here is the input reporting why it cannot be written.
      signal->serializeConfig();
    } catch (const oskro::DeviceConfigError&) {
    }
    try {
      oskro::CanbusSignalInputToCustomInput(*signal).decodeRaw(frame.left(64));
    } catch (const oskro::CanSignalDecodeError&) {
    }
  }
  // Reading both frame tables runs their building on whatever the import left.
  factory.inputFrames->getStandardFramesData(1);
  factory.inputFrames->getExtendedFramesData(1);
  return 0;
}
