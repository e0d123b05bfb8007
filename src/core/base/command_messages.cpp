#include "core/base/command_messages.h"

namespace oskro {

// The switch names every case of the generated RespCase, so a case missing from the
// list above shows up as a -Wswitch warning.
ResponseResp whichResp(const cmd::Response& response) {
  switch (response.resp_case()) {
    case cmd::Response::RESP_NOT_SET:
      return ResponseResp::notSet;
#define OSKRO_CASE_TO_RESP(name, Name) \
  case cmd::Response::k##Name:         \
    return ResponseResp::name;
      OSKRO_RESPONSE_CASES(OSKRO_CASE_TO_RESP)
#undef OSKRO_CASE_TO_RESP
  }
  return ResponseResp::notSet;
}

std::string_view responseRespName(ResponseResp value) {
  switch (value) {
    case ResponseResp::notSet:
      return "notSet";
#define OSKRO_RESP_NAME(name, Name) \
  case ResponseResp::name:          \
    return #name;
      OSKRO_RESPONSE_CASES(OSKRO_RESP_NAME)
#undef OSKRO_RESP_NAME
  }
  return "notSet";
}

}  // namespace oskro
