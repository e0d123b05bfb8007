#include "core/base/command_messages.h"

namespace oskro {

// A case of the generated RespCase missing from OSKRO_RESPONSE_CASES shows up as
// a -Wswitch warning here.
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
