// The transmission configuration segment comes from the unit and from backup files: any
// bytes must either give nothing or a message that lay wholly inside them.
#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>

#include "features/configuration/domain/configuration_cubit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto decoded = oskro::ConfigurationCubit::decodeTransmissionConfig(bytes);
  if (!decoded) return 0;
  if (size <= 8) std::abort();
  const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
  if (length == 0 || length == 0xFFFFFFFFu || size < std::size_t(length) + 4) std::abort();
  return 0;
}
