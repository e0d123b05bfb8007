#pragma once

// The unit's command message set (package oskro.cmd) and two small helpers on top
// of the generated classes: the case of a Response as a plain enumeration, and the
// lookup of an enumeration value by number.

#include "commands.pb.h"

#include <google/protobuf/generated_enum_reflection.h>

#include <optional>
#include <string_view>
#include <type_traits>

namespace oskro {

// Every case of the Response oneof, as X(name, Name): the case name and the same
// name capitalised as in the generated Response::RespCase (kName).
#define OSKRO_RESPONSE_CASES(X)                                                      \
  X(fatalError, FatalError) X(result, Result) X(pong, Pong) X(publicKey, PublicKey)  \
  X(keyExchange, KeyExchange) X(candumpStart, CandumpStart)                          \
  X(candumpStop, CandumpStop) X(candump, Candump)                                    \
  X(canSetupBaudrate, CanSetupBaudrate) X(canSetupTermination, CanSetupTermination)  \
  X(canSendMessage, CanSendMessage) X(deviceId, DeviceId) X(firmwareId, FirmwareId)  \
  X(loggerStarted, LoggerStarted) X(loggerStopped, LoggerStopped)                    \
  X(loggerData, LoggerData) X(virtualInputOverride, VirtualInputOverride)            \
  X(virtualInputSet, VirtualInputSet) X(pidTunerStart, PidTunerStart)                \
  X(pidTunerSet, PidTunerSet) X(pidTunerGet, PidTunerGet)                            \
  X(pidTUnerReset, PidTUnerReset) X(mapTunerStart, MapTunerStart)                    \
  X(mapTunerGetMapDetails, MapTunerGetMapDetails)                                    \
  X(mapTunerSetMapLabel, MapTunerSetMapLabel)                                        \
  X(mapTunerGetMapLabel, MapTunerGetMapLabel)                                        \
  X(mapTunerSetMapValue, MapTunerSetMapValue)                                        \
  X(mapTunerGetMapValue, MapTunerGetMapValue) X(mapTunerGetMap, MapTunerGetMap)      \
  X(mapTunerGetLastGetValue, MapTunerGetLastGetValue)                                \
  X(writeConfiguration, WriteConfiguration) X(readConfiguration, ReadConfiguration)  \
  X(eraseConfiguration, EraseConfiguration) X(writeCalibration, WriteCalibration)    \
  X(calibrationStart, CalibrationStart) X(calibrationStatus, CalibrationStatus)      \
  X(calibrationErase, CalibrationErase) X(faultGetFaultCount, FaultGetFaultCount)    \
  X(faultGetFaults, FaultGetFaults) X(faultCleanFaults, FaultCleanFaults)            \
  X(ioTunerSetInputParamResp, IoTunerSetInputParamResp)                              \
  X(scopeDataResp, ScopeDataResp) X(isoTpSendMessageResp, IsoTpSendMessageResp)      \
  X(isoTpResp, IsoTpResp) X(isoTpEnableResp, IsoTpEnableResp)                        \
  X(isoTpDisableResp, IsoTpDisableResp) X(isoTpWriteDataResp, IsoTpWriteDataResp)    \
  X(isoTpReadDataResp, IsoTpReadDataResp)                                            \
  X(isoTpTriggerProcedureResp, IsoTpTriggerProcedureResp)

// The case held by a Response; notSet when it holds none. Each value is the field
// number of its case.
enum class ResponseResp : int {
  notSet = cmd::Response::RESP_NOT_SET,
#define OSKRO_RESPONSE_CASE_VALUE(name, Name) name = cmd::Response::k##Name,
  OSKRO_RESPONSE_CASES(OSKRO_RESPONSE_CASE_VALUE)
#undef OSKRO_RESPONSE_CASE_VALUE
};

// Response.whichResp: the case present in the response.
ResponseResp whichResp(const cmd::Response& response);

// The name of the case ("pong", "notSet", ...).
std::string_view responseRespName(ResponseResp value);

// Looks up a value of a generated enumeration by its number: no value when the
// enumeration does not list the number. The names come from the generated
// <Enum>_Name functions.
template <typename E>
  requires std::is_enum_v<E>
std::optional<E> enumFromNumber(int number) {
  const auto* descriptor = google::protobuf::GetEnumDescriptor<E>();
  if (descriptor->FindValueByNumber(number) == nullptr) return std::nullopt;
  return static_cast<E>(number);
}

}  // namespace oskro
