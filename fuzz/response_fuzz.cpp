// Payloads from the unit decoded as a Response: decoding never crashes, and what
// decodes is written back in a form that decodes to the same message.

#include "core/base/command_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  oskro::cmd::Response response;
  if (!response.ParseFromArray(data, static_cast<int>(size))) return 0;
  const oskro::ResponseResp which = oskro::whichResp(response);
  (void)oskro::responseRespName(which);

  const std::string once = response.SerializeAsString();
  oskro::cmd::Response again;
  if (!again.ParseFromString(once)) std::abort();
  if (oskro::whichResp(again) != which) std::abort();
  if (again.SerializeAsString() != once) std::abort();
  return 0;
}
