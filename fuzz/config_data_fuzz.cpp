// Configuration blobs and backup files come from units and from disk: any bytes
// must either fail to parse or survive a parse/write/parse cycle unchanged.
#include "config.pb.h"
#include "core/utils/proto_encoding.h"
#include "device_backup.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <cstdlib>

namespace {

template <typename M>
void roundTrip(const uint8_t* data, size_t size) {
  M message;
  if (!oskro::proto::parse(message, QByteArrayView(data, static_cast<qsizetype>(size)))) return;
  const QByteArray once = oskro::proto::serialize(message);
  M again;
  if (!oskro::proto::parse(again, once)) std::abort();
  if (oskro::proto::serialize(again) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    google::protobuf::SetLogHandler(nullptr);  // invalid UTF-8 in strings is only logged
    return true;
  }();
  (void)quiet;
  roundTrip<oskro::config::ConfigData>(data, size);
  roundTrip<oskro::config::DeviceData>(data, size);
  return 0;
}
