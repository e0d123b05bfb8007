// What the application makes of the unit's bytes: the case selected, the values read,
// and how unknown numbers, repeated cases and malformed payloads come out.

#include "core/base/command_messages.h"
#include "hex.h"

#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <functional>

namespace oskro {
namespace {

using cmd::Response;
using test::fromHex;
using test::toHex;

// Parses the hex text into a fresh Response. A parse failure is recorded against the current test
// with the hex in the message, but the partly read Response is still returned, so the caller's own
// checks also run and report.
Response decode(std::string_view hex) {
  Response r;
  EXPECT_TRUE(r.ParseFromString(fromHex(hex))) << hex;
  return r;
}

// One golden row for the parameterised test below. The name becomes the test's name suffix, the
// bytes are the payload as hex, resp is the oneof case it must select, and check holds any further
// field checks; check is left null when the case alone is enough.
struct DecodingCase {
  const char* name;
  const char* bytes;
  ResponseResp resp;
  std::function<void(const Response&)> check;
};

class ResponseDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(ResponseDecoding, SelectsTheCaseAndReadsIt) {
  const Response r = decode(GetParam().bytes);
  // Both sides go through responseRespName, so a mismatch is reported as two case names rather
  // than two enum numbers.
  EXPECT_EQ(responseRespName(whichResp(r)), responseRespName(GetParam().resp));
  // Rows such as emptyPayloadHoldsNoCase pass nullptr for check, so it is called only when set.
  if (GetParam().check) GetParam().check(r);
}

const DecodingCase kDecodingCases[] = {
    {"emptyPayloadHoldsNoCase", "", ResponseResp::notSet, nullptr},
    {"resultOk", "18 00", ResponseResp::result,
     [](const Response& r) {
       // 18 00 is field 3 as a varint with value 0. An explicit zero still marks the field
       // present, so has_result is true even though the value equals the default.
       EXPECT_TRUE(r.has_result());
       EXPECT_EQ(r.result(), cmd::ok);
     }},
    {"resultNotSupported", "18 65", ResponseResp::result,
     [](const Response& r) { EXPECT_EQ(r.result(), cmd::notSupported); }},
    {"pongThenResultKeepsResult", "22 02 08 05 18 00", ResponseResp::result,
     [](const Response& r) { EXPECT_FALSE(r.has_pong()); }},
    {"resultThenPongKeepsPong", "18 00 22 02 08 05", ResponseResp::pong,
     [](const Response& r) {
       // The payload holds result first and then pong. Both are in one oneof, so the later pong
       // clears result. The pongThenResultKeepsResult row above shows the same rule in the other
       // order.
       EXPECT_FALSE(r.has_result());
       // 22 02 08 05 is field 4, length 2, holding sub-field 1 equal to 5.
       EXPECT_EQ(r.pong().seqno(), 5u);
     }},
    {"versionIsNoCase", "08 01", ResponseResp::notSet,
     [](const Response& r) { EXPECT_EQ(r.version(), 1u); }},
    {"undefinedFieldIsSetAside", "E0 12 07 22 00", ResponseResp::pong,
     [](const Response& r) {
       // E0 12 is the varint key 0x960. Shifting it right by 3 gives field 300 with wire type 0, a
       // number the schema does not define, so it lands in the unknown set. The following 22 00,
       // an empty pong, still selects its case.
       ASSERT_EQ(r.GetReflection()->GetUnknownFields(r).field_count(), 1);
       EXPECT_EQ(r.GetReflection()->GetUnknownFields(r).field(0).number(), 300);
     }},
    {"fatalError", "12 06 0A 04 62 6F 6F 74", ResponseResp::fatalError,
     [](const Response& r) { EXPECT_EQ(r.fatalerror().message(), "boot"); }},
    {"publicKeyPresence", "2A 00", ResponseResp::publicKey, nullptr},

    {"firmwareId", "9A 03 06 08 02 10 00 18 07", ResponseResp::firmwareId,
     [](const Response& r) {
       // The minor version is sent as an explicit 10 00 and reads as 0, the same value an absent
       // field would give.
       EXPECT_EQ(r.firmwareid().majorversion(), 2u);
       EXPECT_EQ(r.firmwareid().minorversion(), 0u);
       EXPECT_EQ(r.firmwareid().buildversion(), 7u);
     }},
    {"deviceId", "92 03 07 0A 02 AB CD 1A 01 01", ResponseResp::deviceId,
     [](const Response& r) {
       EXPECT_EQ(toHex(r.deviceid().mcuid()), "AB CD");
       // Only sub-fields 1 and 3 appear in the bytes (keys 0A and 1A), so the field between them
       // reads as absent.
       EXPECT_FALSE(r.deviceid().has_qspiflashid());
       EXPECT_EQ(toHex(r.deviceid().storageid()), "01");
     }},

    // Storage segments.
    {"readConfigurationData", "BA 09 09 08 00 10 00 1A 03 AA BB CC",
     ResponseResp::readConfiguration,
     [](const Response& r) { EXPECT_EQ(toHex(r.readconfiguration().data()), "AA BB CC"); }},
    {"readConfigurationFailedStillHasData", "BA 09 02 08 01", ResponseResp::readConfiguration,
     [](const Response& r) {
       EXPECT_EQ(r.readconfiguration().result(), cmd::flashWriteError);
       // The bytes carry only result, so data falls back to the empty default.
       EXPECT_EQ(r.readconfiguration().data(), "");
     }},
    {"writeConfigurationWithoutResultIsOk", "B2 09 00", ResponseResp::writeConfiguration,
     [](const Response& r) { EXPECT_EQ(r.writeconfiguration().result(), cmd::ok); }},
    {"eraseConfigurationMemoryError", "C2 09 04 08 32 10 04", ResponseResp::eraseConfiguration,
     [](const Response& r) { EXPECT_EQ(r.eraseconfiguration().result(), cmd::memoryError); }},

    // CAN capture: the candump key is 8A 01.
    {"capturedExtendedFrame", "8A 01 0E 08 01 10 DC 0B 18 80 02 20 01 2A 02 01 02",
     ResponseResp::candump,
     [](const Response& r) {
       // The key 8A 01 is field 17 with wire type 2. Inside it, 10 DC 0B is the varint
       // 0x0B*128+0x5C = 1500, and 18 80 02 is 256, which is 0x100.
       const auto& f = r.candump();
       EXPECT_EQ(f.canid(), 1u);
       EXPECT_EQ(f.timestamp(), 1500u);
       EXPECT_EQ(f.msgid(), 0x100u);
       EXPECT_TRUE(f.isextended());
       EXPECT_EQ(toHex(f.data()), "01 02");
       // The frame sends no fd or brs keys, so both read as false.
       EXPECT_FALSE(f.isfd());
       EXPECT_FALSE(f.isbrs());
     }},
    {"capturedFrameWithoutData", "8A 01 02 08 00", ResponseResp::candump,
     [](const Response& r) { EXPECT_EQ(r.candump().data().size(), 0u); }},
    {"candumpStarted", "7A 00", ResponseResp::candumpStart, nullptr},
    {"canSetupFault", "A2 01 04 08 00 10 01", ResponseResp::canSetupBaudrate,
     [](const Response& r) {
       // 10 01 sets result to 1, which must map to the Fault value. Result_Name is the generated
       // lookup from value to enum name.
       EXPECT_EQ(r.cansetupbaudrate().result(), cmd::CanSetupBaudrateResp::Fault);
       EXPECT_EQ(cmd::CanSetupBaudrateResp::Result_Name(r.cansetupbaudrate().result()), "Fault");
     }},
    {"canSendOk", "F2 01 02 10 00", ResponseResp::canSendMessage,
     [](const Response& r) {
       EXPECT_EQ(cmd::CanSendMessageResp::Result_Name(r.cansendmessage().result()), "Ok");
     }},

    // Data logger: zig-zag packed values.
    {"loggerPacket", "B2 06 0B 08 07 12 04 0A 05 C8 01 18 E8 07", ResponseResp::loggerData,
     [](const Response& r) {
       // The data list is packed sint32. 0A, 05 and C8 01 are the zig-zag codes 10, 5 and 200,
       // which decode to 5, -3 and 100. The timestamp bytes 18 E8 07 give 0x07*128+0x68 = 1000.
       const auto& p = r.loggerdata();
       EXPECT_EQ(p.seqno(), 7u);
       EXPECT_EQ(p.timestamp(), 1000u);
       ASSERT_EQ(p.data_size(), 3);
       EXPECT_EQ(p.data(0), 5);
       EXPECT_EQ(p.data(1), -3);
       EXPECT_EQ(p.data(2), 100);
     }},
    {"loggerPacketWithoutData", "B2 06 00", ResponseResp::loggerData,
     [](const Response& r) { EXPECT_EQ(r.loggerdata().data_size(), 0); }},
    // A packed field also reads from the unpacked encoding.
    {"loggerPacketUnpacked", "B2 06 04 10 0A 10 05", ResponseResp::loggerData,
     [](const Response& r) {
       // Each 10 key carries one element, so the packed field also accepts two separate entries.
       // 0A gives 5 and 05 gives -3.
       ASSERT_EQ(r.loggerdata().data_size(), 2);
       EXPECT_EQ(r.loggerdata().data(1), -3);
     }},
    {"loggerStarted", "A2 06 00", ResponseResp::loggerStarted, nullptr},
    {"loggerStopped", "AA 06 00", ResponseResp::loggerStopped, nullptr},

    // Map tuner.
    {"setMapValueWithoutResultIsOk", "B2 08 02 08 05", ResponseResp::mapTunerSetMapValue,
     [](const Response& r) { EXPECT_EQ(r.maptunersetmapvalue().result(), cmd::mapTunerOk); }},
    {"setMapLabelWrongValue", "A2 08 02 20 01", ResponseResp::mapTunerSetMapLabel,
     [](const Response& r) {
       // 20 01 is field 4 with value 1, which must name mapTunerWrongValue. An absent result in
       // the row above reads as mapTunerOk.
       EXPECT_EQ(cmd::MapTunerCommandResult_Name(r.maptunersetmaplabel().result()),
                 "mapTunerWrongValue");
     }},
    {"lastValueSigned", "CA 08 09 08 05 10 03 18 13 20 C8 01", ResponseResp::mapTunerGetLastGetValue,
     [](const Response& r) {
       // x, y and value are zig-zag encoded. 03 decodes to -2, 13 (19) to -10, and C8 01 (200) to
       // 100.
       const auto& v = r.maptunergetlastgetvalue();
       EXPECT_EQ(v.mapid(), 5u);
       EXPECT_EQ(v.x(), -2);
       EXPECT_EQ(v.y(), -10);
       EXPECT_EQ(v.value(), 100);
     }},
    {"getMapPacked", "C2 08 0C 08 05 12 02 00 02 1A 01 01 22 01 03", ResponseResp::mapTunerGetMap,
     [](const Response& r) {
       // Each axis is a packed zig-zag list. x holds 00 02, which is 0 and 1. y holds 01, which is
       // -1. values holds 03, which is -2.
       const auto& m = r.maptunergetmap();
       EXPECT_EQ(m.mapid(), 5u);
       ASSERT_EQ(m.x_size(), 2);
       EXPECT_EQ(m.x(1), 1);
       EXPECT_EQ(m.y(0), -1);
       EXPECT_EQ(m.values(0), -2);
     }},

    // Transmission calibration.
    {"calibrationStatusAbsentIsInvalid", "8A 0A 00", ResponseResp::calibrationStatus,
     [](const Response& r) {
       EXPECT_EQ(r.calibrationstatus().status(), cmd::DriverCalibrationStatusResp::Invalid);
     }},
    {"calibrationStatusAbove8IsInvalid", "8A 0A 02 08 09", ResponseResp::calibrationStatus,
     [](const Response& r) {
       // 9 is not a value of the status enum, so the field is not marked present. The getter gives
       // the enum default, Invalid, just as it does when the field is absent.
       EXPECT_FALSE(r.calibrationstatus().has_status());
       EXPECT_EQ(r.calibrationstatus().status(), cmd::DriverCalibrationStatusResp::Invalid);
     }},
    {"calibrationStatusControlerWaiting", "8A 0A 02 08 05", ResponseResp::calibrationStatus,
     [](const Response& r) {
       EXPECT_EQ(cmd::DriverCalibrationStatusResp::CalibrationStatus_Name(
                     r.calibrationstatus().status()),
                 "ControlerWaiting");
     }},
    {"calibrationStarted", "82 0A 00", ResponseResp::calibrationStart, nullptr},

    // Faults.
    {"faultCount", "D2 0A 04 08 02 10 05", ResponseResp::faultGetFaultCount,
     [](const Response& r) {
       EXPECT_EQ(r.faultgetfaultcount().activefaultcount(), 2u);
       EXPECT_EQ(r.faultgetfaultcount().inactivefaultcount(), 5u);
     }},
    {"oneFault", "DA 0A 10 0A 0E 08 01 10 02 18 03 20 2A 28 07 32 02 02 01",
     ResponseResp::faultGetFaults,
     [](const Response& r) {
       // The single fault is one length-delimited entry of 14 bytes. Its parameters are packed
       // zig-zag values, where 02 01 decodes to 1 and -1.
       ASSERT_EQ(r.faultgetfaults().faults_size(), 1);
       const auto& f = r.faultgetfaults().faults(0);
       EXPECT_EQ(f.type(), 1u);
       EXPECT_EQ(f.mode(), 2u);
       EXPECT_EQ(f.category(), 3u);
       EXPECT_EQ(f.faultid(), 42u);
       EXPECT_EQ(f.componentid(), 7u);
       ASSERT_EQ(f.parameters_size(), 2);
       EXPECT_EQ(f.parameters(0), 1);
       EXPECT_EQ(f.parameters(1), -1);
     }},
    {"noFaults", "DA 0A 00", ResponseResp::faultGetFaults,
     [](const Response& r) { EXPECT_EQ(r.faultgetfaults().faults_size(), 0); }},
    {"faultsCleaned", "E2 0A 00", ResponseResp::faultCleanFaults, nullptr},

    // ISO-TP: the isoTpResp key is DA 0F.
    {"isoTpAnswer", "DA 0F 07 08 18 12 03 62 F1 90", ResponseResp::isoTpResp,
     [](const Response& r) { EXPECT_EQ(toHex(r.isotpresp().data()), "62 F1 90"); }},
    {"isoTpAnswerWithoutData", "DA 0F 02 08 18", ResponseResp::isoTpResp,
     [](const Response& r) { EXPECT_EQ(r.isotpresp().data(), ""); }},

    // Cases the application never reads still decode to their case.
    {"pidTUnerReset", "DA 07 02 08 01", ResponseResp::pidTUnerReset,
     [](const Response& r) { EXPECT_EQ(r.pidtunerreset().pidid(), 1u); }},
    {"pidTunerGet", "D2 07 0D 08 01 10 02 18 03 20 04 28 7F 30 FF 01",
     ResponseResp::pidTunerGet,
     [](const Response& r) {
       // 28 7F is 127 in one byte, while 30 FF 01 needs two varint bytes to reach 255.
       EXPECT_EQ(r.pidtunerget().lowlimit(), 127);
       EXPECT_EQ(r.pidtunerget().highlimit(), 255);
     }},
    {"scopeData", "E2 0D 0A 08 02 12 02 01 02 18 09 20 0A", ResponseResp::scopeDataResp,
     [](const Response& r) {
       // Packed zig-zag 01 02 decodes to -1 and 1.
       ASSERT_EQ(r.scopedataresp().data_size(), 2);
       EXPECT_EQ(r.scopedataresp().data(0), -1);
       EXPECT_EQ(r.scopedataresp().sequenceno(), 9u);
     }},
    {"virtualInputOverride", "F2 06 02 08 04", ResponseResp::virtualInputOverride, nullptr},
    {"ioTunerStatus", "C2 0C 02 18 04", ResponseResp::ioTunerSetInputParamResp,
     [](const Response& r) {
       // 18 04 sets status to 4, the value named InputNotFound.
       EXPECT_EQ(cmd::IoTunerSetInputParamResp::InputSetStatus_Name(
                     r.iotunersetinputparamresp().status()),
                 "InputNotFound");
     }},
};

INSTANTIATE_TEST_SUITE_P(Golden, ResponseDecoding, ::testing::ValuesIn(kDecodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A result the enumeration does not list leaves the response without a case; the
// number is kept as an unknown field and written back unchanged.
TEST(ResponseDecodingUnknown, ResultOutsideTheEnumerationGivesNotSet) {
  // Every payload carries field 3 with a value the result enum lacks, and the last one puts a
  // valid pong before it. Each value fits in one varint byte, so the last byte of the payload is
  // the whole number.
  for (const char* bytes : {"18 2A", "18 0C", "18 66", "22 02 08 05 18 2A"}) {
    SCOPED_TRACE(bytes);
    const Response r = decode(bytes);
    const std::string raw = fromHex(bytes);
    // A payload that starts with 0x22 opened with the pong field, so the case comes from pong, not
    // from the rejected result.
    const bool pongFirst = raw[0] == 0x22;
    EXPECT_FALSE(r.has_result());
    EXPECT_EQ(whichResp(r), pongFirst ? ResponseResp::pong : ResponseResp::notSet);
    const auto& unknown = r.GetReflection()->GetUnknownFields(r);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), 3);
    // The byte is cast through uint8_t before widening so that a byte above 0x7F would not be
    // sign-extended.
    EXPECT_EQ(unknown.field(0).varint(), static_cast<uint64_t>(static_cast<uint8_t>(raw.back())));
    // Serializing writes the stored unknown field back, so the original bytes come out unchanged.
    EXPECT_EQ(toHex(r.SerializeAsString()), bytes);
  }
}

// An empty submessage is still written as its key plus a zero length. This pins the keys 8A 01 for
// candump and DA 0F for isoTpResp.
TEST(ResponseDecodingUnknown, CaseKeysOfUnaskedAnswers) {
  Response capture;
  capture.mutable_candump();
  EXPECT_EQ(toHex(capture.SerializeAsString()), "8A 01 00");
  Response iso;
  iso.mutable_isotpresp();
  EXPECT_EQ(toHex(iso.SerializeAsString()), "DA 0F 00");
}

// A payload that is not a well-formed message fails as a whole.
TEST(ResponseDecodingUnknown, MalformedPayloadFails) {
  // Each payload stops before a tag, varint, length or group it starts is complete. 18 80 ends
  // inside a varint, 22 05 08 claims 5 bytes but has 1, 0B opens a group that never closes, and
  // the 11 FF bytes are longer than any varint.
  for (const char* bytes : {"18", "18 80", "22 05 08", "8A 01 0E 08 01", "DA 0F 07 08 18 12 05 62",
                            "0B", "FF FF FF FF FF FF FF FF FF FF FF"}) {
    SCOPED_TRACE(bytes);
    Response r;
    EXPECT_FALSE(r.ParseFromString(fromHex(bytes)));
  }
}

}  // namespace
}  // namespace oskro
