// The message set as the unit knows it: every schema file, message, field number,
// type and enumeration value, written out here independently of the .proto files
// and compared with what was compiled.

#include "core/base/command_messages.h"
#include "hex.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace oskro {
namespace {

namespace pb = google::protobuf;

// Prefix of every full name in the schema; shortName strips it.
const std::string kPackage = "oskro.cmd.";

// Starts-with test: rfind from position 0 can only match at the start, so "oskro.cmd.Ping" becomes
// "Ping" and a name outside the package is returned unchanged.
std::string shortName(const std::string& fullName) {
  return fullName.rfind(kPackage, 0) == 0 ? fullName.substr(kPackage.size()) : fullName;
}

// "1 canId uint32; 2 data bytes; 3 inputs uint32 packed; 4 faults FaultItem repeated"
std::string describe(const pb::Descriptor* message) {
  std::string out;
  // Walks fields in the descriptor's declaration order, which the expected strings must follow
  // exactly.
  for (int i = 0; i < message->field_count(); ++i) {
    const pb::FieldDescriptor* f = message->field(i);
    if (!out.empty()) out += "; ";
    out += std::to_string(f->number()) + " " + f->name() + " ";
    // Message and enum fields show their type's name relative to the package, so a nested type
    // keeps its parent, e.g. CanSetupBaudrateResp.Result; scalars show the protobuf type name such
    // as uint32 or sint32.
    if (f->message_type()) {
      out += shortName(f->message_type()->full_name());
    } else if (f->enum_type()) {
      out += shortName(f->enum_type()->full_name());
    } else {
      out += f->type_name();
    }
    // Repeated fields get one suffix: packed when the wire form is packed, otherwise repeated, as
    // for FaultGetFaultsResp's list of FaultItem messages.
    if (f->is_repeated()) out += f->is_packed() ? " packed" : " repeated";
  }
  return out;
}

// "0 Ok; 1 Fault"
std::string describe(const pb::EnumDescriptor* e) {
  // Lists values in declaration order with their numbers, so a renumbered or reordered value
  // changes the string.
  std::string out;
  for (int i = 0; i < e->value_count(); ++i) {
    if (!out.empty()) out += "; ";
    out += std::to_string(e->value(i)->number()) + " " + e->value(i)->name();
  }
  return out;
}

// Expected entry: file is the schema file without its .proto suffix, name the type's name inside
// the package, and fields the text describe must produce; kEnums uses fields for the value list.
struct Schema {
  const char* file;
  const char* name;
  const char* fields;
};

// Every message but the two envelopes, whose cases are listed further down.
const Schema kMessages[] = {
    {"commands", "FatalError", "1 message string; 2 details bytes"},

    {"bootloader_commands", "ResetToBootloader", ""},
    {"bootloader_commands", "Reset", "1 index uint32"},
    {"bootloader_commands", "Ping", "1 seqNo uint32"},
    {"bootloader_commands", "Pong", "1 seqNo uint32"},
    {"bootloader_commands", "BootloaderRsaPublicKey", "1 data bytes"},
    {"bootloader_commands", "CommandAesKey", "1 data bytes"},
    {"bootloader_commands", "CommandData", "1 data bytes"},
    {"bootloader_commands", "ModulePublicKeyRequest", ""},
    {"bootloader_commands", "ModulePublicKeyResponse", "1 serialNumber bytes; 2 keychain bytes"},
    {"bootloader_commands", "KeyExchangeRequest", "1 data bytes"},
    {"bootloader_commands", "KeyExchangeResponse", "1 commandResult int32; 2 publicKey bytes"},
    {"device_id", "GetDeviceId", ""},
    {"device_id", "DeviceId", "1 mcuId bytes; 2 qspiFlashId bytes; 3 storageId bytes"},
    {"device_id", "GetFirmwareId", ""},
    {"device_id", "FirmwareId", "1 majorVersion uint32; 2 minorVersion uint32; 3 buildVersion uint32"},

    {"zoz_commands", "WriteConfigurationReq", "1 segment uint32; 2 data bytes"},
    {"zoz_commands", "WriteConfigurationResp",
     "1 result CommandResult; 2 segment uint32; 3 bytesWritten uint32"},
    {"zoz_commands", "ReadConfigurationReq", "1 segment uint32"},
    {"zoz_commands", "ReadConfigurationResp", "1 result CommandResult; 2 segment uint32; 3 data bytes"},
    {"zoz_commands", "EraseConfigurationReq", "1 segment uint32"},
    {"zoz_commands", "EraseConfigurationResp", "1 result CommandResult; 2 segment uint32"},
    {"zoz_commands", "WriteCalibrationReq", "1 data bytes"},
    {"zoz_commands", "WriteCalibrationResp", "1 result CommandResult; 2 bytesWritten uint32"},

    {"candump", "CandumpStartReq", ""},
    {"candump", "CandumpStopReq", ""},
    {"candump", "CandumpStartResp", ""},
    {"candump", "CandumpStopResp", ""},
    {"candump", "CandumpResp",
     "1 canId uint32; 2 timestamp uint32; 3 msgId uint32; 4 isExtended bool; 5 data bytes; "
     "6 isFd bool; 7 isBrs bool"},
    {"candump", "CanSetupBaudrateReq",
     "1 canId uint32; 2 baudrate int32; 3 fdEnable bool; 4 fdBaudrate int32"},
    {"candump", "CanSetupBaudrateResp", "1 canId uint32; 2 result CanSetupBaudrateResp.Result"},
    {"candump", "CanSetupTerminationReq", "1 canId uint32; 2 enableTermination bool"},
    {"candump", "CanSetupTerminationResp", "1 canId uint32; 2 result CanSetupTerminationResp.Result"},
    {"candump", "CanSendMessageReq",
     "1 canId uint32; 3 msgId uint32; 4 isExtended bool; 5 data bytes; 6 isFd bool; 7 isBrs bool"},
    {"candump", "CanSendMessageResp", "1 canId uint32; 2 result CanSendMessageResp.Result"},

    {"datalogger_commands", "DataloggerStart",
     "1 frequency uint32; 2 inputs uint32 packed; 3 mode DataloggerStart.DataloggerMode"},
    {"datalogger_commands", "DataloggerStartResp", ""},
    {"datalogger_commands", "DataloggerStop", ""},
    {"datalogger_commands", "DataloggerStopResp", ""},
    {"datalogger_commands", "DataloggerDataReq", ""},
    {"datalogger_commands", "DataloggerDataResp", "1 seqNo uint32; 2 data sint32 packed; 3 timestamp uint32"},

    {"map_commands", "MapTunerStartReq", ""},
    {"map_commands", "MapTunerStartResp", "1 mapCount uint32"},
    {"map_commands", "MapTunerGetMapDetailsReq", "1 mapId uint32"},
    {"map_commands", "MapTunerGetMapDetailsResp", "1 mapId uint32; 2 sizeX uint32; 3 sizeY uint32"},
    {"map_commands", "MapTunerSetMapLabelReq",
     "1 mapId uint32; 2 axis MapTunerMapAxis; 3 position uint32; 4 label sint32"},
    {"map_commands", "MapTunerSetMapLabelResp",
     "1 mapId uint32; 2 axis MapTunerMapAxis; 3 position uint32; 4 result MapTunerCommandResult"},
    {"map_commands", "MapTunerGetMapLabelReq", "1 mapId uint32; 2 axis MapTunerMapAxis; 3 position uint32"},
    {"map_commands", "MapTunerGetMapLabelResp",
     "1 mapId uint32; 2 axis MapTunerMapAxis; 3 position uint32; 4 label sint32; "
     "5 result MapTunerCommandResult"},
    {"map_commands", "MapTunerSetMapValueReq", "1 mapId uint32; 2 x uint32; 3 y uint32; 4 value sint32"},
    {"map_commands", "MapTunerSetMapValueResp",
     "1 mapId uint32; 2 x uint32; 3 y uint32; 4 result MapTunerCommandResult"},
    {"map_commands", "MapTunerGetMapValueReq", "1 mapId uint32; 2 x uint32; 3 y uint32"},
    {"map_commands", "MapTunerGetMapValueResp",
     "1 mapId uint32; 2 x uint32; 3 y uint32; 4 value sint32; 5 result MapTunerCommandResult"},
    {"map_commands", "MapTunerGetMapReq", "1 mapId uint32"},
    {"map_commands", "MapTunerGetMapResp",
     "1 mapId uint32; 2 x sint32 packed; 3 y sint32 packed; 4 values sint32 packed"},
    {"map_commands", "MapTunerGetLastGetValueReq", "1 mapId uint32"},
    {"map_commands", "MapTunerGetLastGetValueResp", "1 mapId uint32; 2 x sint32; 3 y sint32; 4 value sint32"},

    {"driver_commands", "DriverCalibrationStartReq", "1 calibrationMode CalibrationMode"},
    {"driver_commands", "DriverCalibrationStartResp", ""},
    {"driver_commands", "DriverCalibrationStatusReq", ""},
    {"driver_commands", "DriverCalibrationStatusResp", "1 status DriverCalibrationStatusResp.CalibrationStatus"},
    {"driver_commands", "DriverCalibrationEraseReq",
     "1 calibration DriverCalibrationEraseReq.Calibration; 2 controllerId int32; 3 categoryId int32; "
     "4 parameterId sint32"},
    {"driver_commands", "DriverCalibrationEraseResp", ""},

    {"fault_commands", "FaultGetFaultCountReq", ""},
    {"fault_commands", "FaultGetFaultCountResp", "1 activeFaultCount uint32; 2 inactiveFaultCount uint32"},
    {"fault_commands", "FaultItem",
     "1 type uint32; 2 mode uint32; 3 category uint32; 4 faultId uint32; 5 componentId uint32; "
     "6 parameters sint32 packed"},
    {"fault_commands", "FaultGetFaultsReq", ""},
    {"fault_commands", "FaultGetFaultsResp", "1 faults FaultItem repeated"},
    {"fault_commands", "FaultCleanFaultsReq", ""},
    {"fault_commands", "FaultCleanFaultsResp", ""},

    {"isoTP", "IsoTpSendMessageReq", "1 targetId uint32; 2 data bytes"},
    {"isoTP", "IsoTpSendMessageResp", "1 targetId uint32; 2 result IsoTpSendMessageResp.Result"},
    {"isoTP", "IsoTpResp", "1 sourceId uint32; 2 data bytes"},
    {"isoTP", "IsoTpEnableReq", ""},
    {"isoTP", "IsoTpEnableResp", ""},
    {"isoTP", "IsoTpDisableReq", ""},
    {"isoTP", "IsoTpDisableResp", ""},
    {"isoTP", "IsoTpWriteDataReq", "1 address uint32; 2 length uint32; 3 data bytes"},
    {"isoTP", "IsoTpWriteDataResp", ""},
    {"isoTP", "IsoTpReadDataReq", "1 address uint32; 2 length uint32"},
    {"isoTP", "IsoTpReadDataResp", "1 address uint32; 2 length uint32; 3 data bytes"},
    {"isoTP", "IsoTpTriggerProcedureReq", "1 procedure uint32; 2 subprocedure uint32"},
    {"isoTP", "IsoTpTriggerProcedureResp", "1 procedure uint32; 2 subprocedure uint32"},

    {"pid_commands", "PidTunerStartReq", ""},
    {"pid_commands", "PidTunerStartResp", "1 pidCount uint32"},
    {"pid_commands", "PidTunerSetPidReq",
     "1 pidId uint32; 2 p int32; 3 i int32; 4 d int32; 5 lowLimit int32; 6 highLimit int32"},
    {"pid_commands", "PidTunerSetPidResp", "1 pidId uint32"},
    {"pid_commands", "PidTunerGetPidReq", "1 pidId uint32"},
    {"pid_commands", "PidTunerGetPidResp",
     "1 pidId uint32; 2 p int32; 3 i int32; 4 d int32; 5 lowLimit int32; 6 highLimit int32"},
    {"pid_commands", "PidTunerResetReq", "1 pidId uint32"},
    {"pid_commands", "PidTunerResetResp", "1 pidId uint32"},
    {"scope_commands", "ScopeDataReq", "1 channel uint32"},
    {"scope_commands", "ScopeDataResp",
     "1 channel uint32; 2 data sint32 packed; 3 sequenceNo uint32; 4 timestamp uint32"},
    {"virtual_inputs", "VirtualInputOverride", "1 virtualInputId uint32; 2 enableOverride bool"},
    {"virtual_inputs", "VirtualInputOverrideResp", "1 virtualInputId uint32"},
    {"virtual_inputs", "VirtualInputSet", "1 virtualInputId uint32; 2 virtualInputValue sint32"},
    {"virtual_inputs", "VirtualInputSetResp", "1 virtualInputId uint32"},
    {"io_commands", "IoTunerSetInputParamReq", "1 inputId uint32; 2 paramId uint32; 3 value sint32"},
    {"io_commands", "IoTunerSetInputParamResp",
     "1 inputId uint32; 2 paramId uint32; 3 status IoTunerSetInputParamResp.InputSetStatus"},
};

// Enumerations with their schema file and their values as describe(EnumDescriptor) writes them;
// nested ones are named with their parent message.
const Schema kEnums[] = {
    {"CommandResult", "CommandResult",
     "0 ok; 1 flashWriteError; 2 flashEraseError; 3 verifyError; 4 certificateError; "
     "5 commandDecodeError; 6 contentDecodeError; 7 aesKeyError; 8 aesPublicKeyError; "
     "9 aesPrivateKeyError; 10 aesNotInitializedError; 11 aesDecryptError; 50 memoryError; "
     "100 fatalError; 101 notSupported"},
    {"candump", "CanSetupBaudrateResp.Result", "0 Ok; 1 Fault"},
    {"candump", "CanSetupTerminationResp.Result", "0 Ok; 1 Fault"},
    {"candump", "CanSendMessageResp.Result", "0 Ok; 1 Fault"},
    {"datalogger_commands", "DataloggerStart.DataloggerMode", "0 active; 1 passive"},
    {"map_commands", "MapTunerMapAxis", "0 xAxis; 1 yAxis"},
    {"map_commands", "MapTunerCommandResult",
     "0 mapTunerOk; 1 mapTunerWrongValue; 2 mapTunerValidationError; 3 mapTunerMapNotFound"},
    {"driver_commands", "CalibrationMode", "0 FullAdaptation; 1 OutputsOnly; 2 ControlersOnly; 3 Dynamic"},
    {"driver_commands", "DriverCalibrationStatusResp.CalibrationStatus",
     "0 Invalid; 1 Idle; 2 Busy; 3 OutputWaiting; 4 OutputAdaptation; 5 ControlerWaiting; "
     "6 ControlerAdaptation; 7 DynamicAdaptationWaiting; 8 DynamicAdaptation"},
    {"driver_commands", "DriverCalibrationEraseReq.Calibration",
     "0 Invalid; 1 OutputAdaptation; 2 ControllerAdaptation"},
    {"isoTP", "IsoTpSendMessageResp.Result", "0 Ok; 1 Fault"},
    {"io_commands", "IoTunerSetInputParamResp.InputSetStatus",
     "0 Ok; 1 ParamNotKnown; 2 InvalidInputList; 3 InputIdOutOfRange; 4 InputNotFound"},
};

// The cases of both envelopes by field number: request case and message, answer case
// and message; empty where an envelope has no case of that number.
struct EnvelopeCase {
  // Field number shared by the command case and the answer case of this row.
  int number;
  const char* command;
  const char* commandMessage;
  const char* response;
  const char* responseMessage;
};

// A row whose side is empty asserts that the envelope has no field of that number at all; e.g. 17
// exists only as an answer and 6 only as a command.
const EnvelopeCase kEnvelope[] = {
    {2, "resetToBootloader", "ResetToBootloader", "fatalError", "FatalError"},
    {3, "firmwarePublicKey", "BootloaderRsaPublicKey", "result", "CommandResult"},
    {4, "encryptionPublicKey", "BootloaderRsaPublicKey", "pong", "Pong"},
    {5, "aesKey", "CommandAesKey", "publicKey", "ModulePublicKeyResponse"},
    {6, "command", "CommandData", "", ""},
    {7, "ping", "Ping", "", ""},
    {8, "getModuleKey", "ModulePublicKeyRequest", "", ""},
    {9, "reset", "Reset", "", ""},
    {10, "keyExchange", "KeyExchangeRequest", "keyExchange", "KeyExchangeResponse"},
    {15, "candumpStart", "CandumpStartReq", "candumpStart", "CandumpStartResp"},
    {16, "candumpStop", "CandumpStopReq", "candumpStop", "CandumpStopResp"},
    {17, "", "", "candump", "CandumpResp"},
    {20, "canSetupBaudrate", "CanSetupBaudrateReq", "canSetupBaudrate", "CanSetupBaudrateResp"},
    {21, "canSetupTermination", "CanSetupTerminationReq", "canSetupTermination",
     "CanSetupTerminationResp"},
    {30, "canSendMessage", "CanSendMessageReq", "canSendMessage", "CanSendMessageResp"},
    {50, "getDeviceId", "GetDeviceId", "deviceId", "DeviceId"},
    {51, "getFirmwareId", "GetFirmwareId", "firmwareId", "FirmwareId"},
    {100, "loggerStart", "DataloggerStart", "loggerStarted", "DataloggerStartResp"},
    {101, "loggerStop", "DataloggerStop", "loggerStopped", "DataloggerStopResp"},
    {102, "loggerGetData", "DataloggerDataReq", "loggerData", "DataloggerDataResp"},
    {110, "virtualInputOverride", "VirtualInputOverride", "virtualInputOverride",
     "VirtualInputOverrideResp"},
    {111, "virtualInputSet", "VirtualInputSet", "virtualInputSet", "VirtualInputSetResp"},
    {120, "pidTunerStart", "PidTunerStartReq", "pidTunerStart", "PidTunerStartResp"},
    {121, "pidTunerSet", "PidTunerSetPidReq", "pidTunerSet", "PidTunerSetPidResp"},
    {122, "pidTunerGet", "PidTunerGetPidReq", "pidTunerGet", "PidTunerGetPidResp"},
    {123, "pidTunerReset", "PidTunerResetReq", "pidTUnerReset", "PidTunerResetResp"},
    {130, "mapTunerStart", "MapTunerStartReq", "mapTunerStart", "MapTunerStartResp"},
    {131, "mapTunerGetMapDetails", "MapTunerGetMapDetailsReq", "mapTunerGetMapDetails",
     "MapTunerGetMapDetailsResp"},
    {132, "mapTunerSetMapLabel", "MapTunerSetMapLabelReq", "mapTunerSetMapLabel",
     "MapTunerSetMapLabelResp"},
    {133, "mapTunerGetMapLabel", "MapTunerGetMapLabelReq", "mapTunerGetMapLabel",
     "MapTunerGetMapLabelResp"},
    {134, "mapTunerSetMapValue", "MapTunerSetMapValueReq", "mapTunerSetMapValue",
     "MapTunerSetMapValueResp"},
    {135, "mapTunerGetMapValue", "MapTunerGetMapValueReq", "mapTunerGetMapValue",
     "MapTunerGetMapValueResp"},
    {136, "mapTunerGetMap", "MapTunerGetMapReq", "mapTunerGetMap", "MapTunerGetMapResp"},
    {137, "mapTunerGetLastGetValue", "MapTunerGetLastGetValueReq", "mapTunerGetLastGetValue",
     "MapTunerGetLastGetValueResp"},
    {150, "writeConfiguration", "WriteConfigurationReq", "writeConfiguration",
     "WriteConfigurationResp"},
    {151, "readConfiguration", "ReadConfigurationReq", "readConfiguration", "ReadConfigurationResp"},
    {152, "eraseConfiguration", "EraseConfigurationReq", "eraseConfiguration",
     "EraseConfigurationResp"},
    {155, "writeCalibration", "WriteCalibrationReq", "writeCalibration", "WriteCalibrationResp"},
    {160, "calibrationStart", "DriverCalibrationStartReq", "calibrationStart",
     "DriverCalibrationStartResp"},
    {161, "calibrationStatus", "DriverCalibrationStatusReq", "calibrationStatus",
     "DriverCalibrationStatusResp"},
    {162, "calibrationErase", "DriverCalibrationEraseReq", "calibrationErase",
     "DriverCalibrationEraseResp"},
    {170, "faultGetFaultCount", "FaultGetFaultCountReq", "faultGetFaultCount",
     "FaultGetFaultCountResp"},
    {171, "faultGetFaults", "FaultGetFaultsReq", "faultGetFaults", "FaultGetFaultsResp"},
    {172, "faultCleanFaults", "FaultCleanFaultsReq", "faultCleanFaults", "FaultCleanFaultsResp"},
    {200, "ioTunerSetInputParamReq", "IoTunerSetInputParamReq", "ioTunerSetInputParamResp",
     "IoTunerSetInputParamResp"},
    {220, "scopeDataReq", "ScopeDataReq", "scopeDataResp", "ScopeDataResp"},
    {250, "isoTpSendMessageReq", "IsoTpSendMessageReq", "isoTpSendMessageResp",
     "IsoTpSendMessageResp"},
    {251, "", "", "isoTpResp", "IsoTpResp"},
    {252, "isoTpEnableReq", "IsoTpEnableReq", "isoTpEnableResp", "IsoTpEnableResp"},
    {253, "isoTpDisableReq", "IsoTpDisableReq", "isoTpDisableResp", "IsoTpDisableResp"},
    {254, "isoTpWriteDataReq", "IsoTpWriteDataReq", "isoTpWriteDataResp", "IsoTpWriteDataResp"},
    {255, "isoTpReadDataReq", "IsoTpReadDataReq", "isoTpReadDataResp", "IsoTpReadDataResp"},
    {256, "isoTpTriggerProcedureReq", "IsoTpTriggerProcedureReq", "isoTpTriggerProcedureResp",
     "IsoTpTriggerProcedureResp"},
};

// Looks a schema file up in the pool holding the compiled Command, adding the .proto suffix; the
// test below expects null for a name the pool does not know.
const pb::FileDescriptor* file(const std::string& name) {
  return cmd::Command::descriptor()->file()->pool()->FindFileByName(name + ".proto");
}

// Checks each listed message: it exists under the package, sits in the named schema file, and has
// exactly the listed fields.
TEST(MessageSet, EveryMessageHasItsFieldsInItsSchemaFile) {
  for (const Schema& s : kMessages) {
    SCOPED_TRACE(s.name);
    // Searches by full name in the same pool, so a type of the same short name in another package
    // does not match.
    const pb::Descriptor* d = cmd::Command::descriptor()->file()->pool()->FindMessageTypeByName(
        kPackage + s.name);
    // ASSERT stops this entry at a missing message, since the checks below would dereference null.
    ASSERT_NE(d, nullptr);
    // Catches a message moved to another schema file even when its fields are unchanged.
    EXPECT_EQ(d->file()->name(), std::string(s.file) + ".proto");
    EXPECT_EQ(describe(d), s.fields);
  }
}

// Same check for enumerations, found by the full name that includes any parent message.
TEST(MessageSet, EveryEnumerationHasItsValuesInItsSchemaFile) {
  for (const Schema& s : kEnums) {
    SCOPED_TRACE(s.name);
    const pb::EnumDescriptor* e =
        cmd::Command::descriptor()->file()->pool()->FindEnumTypeByName(kPackage + s.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->file()->name(), std::string(s.file) + ".proto");
    EXPECT_EQ(describe(e), s.fields);
  }
}

// Nothing is compiled that the lists above don't name, and every scalar is optional.
TEST(MessageSet, HoldsNothingElseAndEveryFieldHasPresence) {
  // The envelopes are expected as messages although kMessages leaves them out, since kEnvelope
  // describes them instead.
  std::set<std::string> expectedMessages{"Command", "Response"};
  for (const Schema& s : kMessages) expectedMessages.insert(s.name);
  std::set<std::string> expectedEnums;
  for (const Schema& s : kEnums) expectedEnums.insert(s.name);

  std::set<std::string> messages;
  std::set<std::string> enums;
  // Held in a std::function so the lambda can call itself for nested messages; it records each
  // message and the enumerations declared inside it.
  std::function<void(const pb::Descriptor*)> visit = [&](const pb::Descriptor* d) {
    messages.insert(shortName(d->full_name()));
    for (int i = 0; i < d->enum_type_count(); ++i) enums.insert(shortName(d->enum_type(i)->full_name()));
    for (int i = 0; i < d->nested_type_count(); ++i) visit(d->nested_type(i));
    for (int i = 0; i < d->field_count(); ++i) {
      const pb::FieldDescriptor* f = d->field(i);
      SCOPED_TRACE(f->full_name());
      // A singular field passes only with presence, which proto2 optional fields and oneof members
      // have; repeated fields are exempt.
      EXPECT_TRUE(f->is_repeated() || f->has_presence());
      // Packable repeated scalars must use the packed form, matching the packed runs in the golden
      // bytes; repeated messages such as FaultItem are not packable and skip this check.
      if (f->is_repeated() && f->is_packable()) {
        EXPECT_TRUE(f->is_packed());
      }
    }
  };
  // Every schema file by name without suffix; a file left off here would let its types escape the
  // set comparisons below.
  for (const char* name : {"commands", "CommandResult", "bootloader_commands", "device_id",
                           "zoz_commands", "candump", "datalogger_commands", "map_commands",
                           "driver_commands", "fault_commands", "isoTP", "pid_commands",
                           "scope_commands", "virtual_inputs", "io_commands"}) {
    SCOPED_TRACE(name);
    const pb::FileDescriptor* f = file(name);
    ASSERT_NE(f, nullptr);
    // proto2 syntax is what gives singular fields the explicit presence checked in visit.
    EXPECT_EQ(f->syntax(), pb::FileDescriptor::SYNTAX_PROTO2);
    for (int i = 0; i < f->message_type_count(); ++i) visit(f->message_type(i));
    // Top-level enumerations are gathered here, nested ones inside visit.
    for (int i = 0; i < f->enum_type_count(); ++i) enums.insert(shortName(f->enum_type(i)->full_name()));
  }
  // Set equality fails both ways: on a compiled type the lists do not name and on a listed type
  // that was not compiled.
  EXPECT_EQ(messages, expectedMessages);
  EXPECT_EQ(enums, expectedEnums);
}

// Checks every row of kEnvelope against both envelopes: case names, oneof membership and the
// carried type, then the totals and the version field.
TEST(MessageSet, EnvelopesHaveTheirCasesByNumber) {
  const pb::Descriptor* command = cmd::Command::descriptor();
  const pb::Descriptor* response = cmd::Response::descriptor();
  int commandCases = 0;
  int responseCases = 0;
  for (const EnvelopeCase& c : kEnvelope) {
    SCOPED_TRACE(c.number);
    // FindFieldByNumber returns null for an unused number, which the rows with an empty side
    // expect.
    const pb::FieldDescriptor* req = command->FindFieldByNumber(c.number);
    // An empty name means this envelope has no case of that number; *c.command reads the first
    // character.
    if (*c.command) {
      ++commandCases;
      ASSERT_NE(req, nullptr);
      EXPECT_EQ(req->name(), c.command);
      // Only membership in some oneof is checked here; the single-oneof check at the end makes it
      // the same oneof for every case.
      EXPECT_NE(req->containing_oneof(), nullptr);
      EXPECT_EQ(shortName(req->message_type()->full_name()), c.commandMessage);
    } else {
      EXPECT_EQ(req, nullptr);
    }
    const pb::FieldDescriptor* resp = response->FindFieldByNumber(c.number);
    if (*c.response) {
      ++responseCases;
      ASSERT_NE(resp, nullptr);
      EXPECT_EQ(resp->name(), c.response);
      // ASSERT because the next line dereferences the oneof.
      ASSERT_NE(resp->containing_oneof(), nullptr);
      EXPECT_EQ(resp->containing_oneof()->name(), "resp");
      // The result case carries the CommandResult enumeration rather than a message, so its type
      // name comes from enum_type.
      const std::string& type = resp->message_type() ? resp->message_type()->full_name()
                                              : resp->enum_type()->full_name();
      EXPECT_EQ(shortName(type), c.responseMessage);
    } else {
      EXPECT_EQ(resp, nullptr);
    }
  }
  // The totals catch rows dropped from kEnvelope: 51 rows name a command case and 49 an answer
  // case.
  EXPECT_EQ(commandCases, 51);
  EXPECT_EQ(responseCases, 49);
  // version plus the cases, nothing more.
  EXPECT_EQ(command->field_count(), 1 + commandCases);
  EXPECT_EQ(response->field_count(), 1 + responseCases);
  for (const pb::Descriptor* envelope : {command, response}) {
    const pb::FieldDescriptor* version = envelope->FindFieldByNumber(1);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->name(), "version");
    // Version is a plain uint32 at field 1 outside the oneof, so it can accompany any case, as in
    // the candumpStartWithVersion golden bytes.
    EXPECT_EQ(version->type(), pb::FieldDescriptor::TYPE_UINT32);
    EXPECT_EQ(version->containing_oneof(), nullptr);
    // One oneof per envelope, so setting one case clears any other, as lastCaseWins shows in the
    // encoding tests.
    EXPECT_EQ(envelope->oneof_decl_count(), 1);
  }
}

// Each answer case, received on its own as key and empty content, is told apart by
// whichResp under its own name.
TEST(MessageSet, WhichRespNamesEveryAnswerCase) {
  // Rows without an answer case are skipped; each remaining row gets its own minimal wire message.
  for (const EnvelopeCase& c : kEnvelope) {
    if (!*c.response) continue;
    SCOPED_TRACE(c.response);
    const bool isEnum = std::string(c.response) == "result";
    std::string bytes;
    // Key is number*8 plus the wire type: 0 (varint) for the enumeration case result, 2
    // (length-delimited) for every message case; e.g. field 3 gives 0x18 and field 256 gives 2050.
    uint32_t key = static_cast<uint32_t>(c.number) << 3 | (isEnum ? 0 : 2);
    // Varint encoding: each byte carries seven bits, lowest group first, with the top bit set on
    // all but the last, so 2050 becomes 82 10.
    while (key >= 0x80) {
      bytes.push_back(static_cast<char>(key | 0x80));
      key >>= 7;
    }
    bytes.push_back(static_cast<char>(key));
    bytes.push_back(0);  // length 0, or the enumeration value 0
    cmd::Response r;
    // A key followed by a zero sets the case to empty or default content, so parsing must succeed
    // and leave exactly that case set.
    ASSERT_TRUE(r.ParseFromString(bytes));
    // The case name comes from responseRespName, and the next check requires whichResp's value, as
    // an integer, to equal the field number.
    EXPECT_EQ(responseRespName(whichResp(r)), c.response);
    EXPECT_EQ(static_cast<int>(whichResp(r)), c.number);
  }
  EXPECT_EQ(responseRespName(whichResp(cmd::Response())), "notSet");
}

// Looking a result up by number gives a value only for the numbers of the table.
TEST(MessageSet, CommandResultLookupByNumber) {
  // Independent copy of the CommandResult numbers, with gaps after 11 and between 50 and 100.
  const std::map<int, std::string> table{
      {0, "ok"},
      {1, "flashWriteError"},
      {2, "flashEraseError"},
      {3, "verifyError"},
      {4, "certificateError"},
      {5, "commandDecodeError"},
      {6, "contentDecodeError"},
      {7, "aesKeyError"},
      {8, "aesPublicKeyError"},
      {9, "aesPrivateKeyError"},
      {10, "aesNotInitializedError"},
      {11, "aesDecryptError"},
      {50, "memoryError"},
      {100, "fatalError"},
      {101, "notSupported"},
  };
  // Scans -2 to 300 so that negatives, gaps such as 12 or 51, and numbers past the largest value
  // 101 must all give no value.
  for (int number = -2; number <= 300; ++number) {
    SCOPED_TRACE(number);
    // The test requires an empty optional for every number the enumeration does not define.
    const auto value = enumFromNumber<cmd::CommandResult>(number);
    const auto it = table.find(number);
    if (it == table.end()) {
      EXPECT_FALSE(value.has_value());
    } else {
      ASSERT_TRUE(value.has_value());
      // The name round trip confirms the number maps to the right enumerator, not just to some
      // valid one.
      EXPECT_EQ(cmd::CommandResult_Name(*value), it->second);
    }
  }
}

TEST(MessageSet, NestedEnumerationLookupByNumber) {
  using Status = cmd::DriverCalibrationStatusResp;
  // 8 is the last CalibrationStatus value, so 9 just past it must fail; the same boundary is
  // checked for the two-value Result and for -1.
  EXPECT_EQ(enumFromNumber<Status::CalibrationStatus>(8), Status::DynamicAdaptation);
  EXPECT_FALSE(enumFromNumber<Status::CalibrationStatus>(9).has_value());
  EXPECT_EQ(enumFromNumber<cmd::CanSendMessageResp::Result>(1), cmd::CanSendMessageResp::Fault);
  EXPECT_FALSE(enumFromNumber<cmd::CanSendMessageResp::Result>(2).has_value());
  EXPECT_FALSE(enumFromNumber<cmd::MapTunerCommandResult>(-1).has_value());
}

}  // namespace
}  // namespace oskro
