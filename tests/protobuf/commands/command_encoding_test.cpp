// Golden bytes of the commands the application sends: explicit presence, ascending
// field order, packed runs, empty case messages as key and length 0.

#include "core/base/command_messages.h"
#include "hex.h"

#include <gtest/gtest.h>

#include <functional>

namespace oskro {
namespace {

using cmd::Command;
using test::toHex;

// One golden case: name becomes the test's suffix, build fills an empty Command, and bytes is the
// expected serialization as upper-case hex pairs separated by single spaces, the form toHex
// produces.
struct EncodingCase {
  const char* name;
  std::function<void(Command&)> build;
  const char* bytes;
};

class CommandEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CommandEncoding, WritesTheUnitsBytes) {
  Command command;
  GetParam().build(command);
  std::string out;
  ASSERT_TRUE(command.SerializeToString(&out));
  EXPECT_EQ(toHex(out), GetParam().bytes);
}

// Each key is the field number shifted left three bits with the wire type in the low bits, written
// as a varint; e.g. candumpStop is field 16 with wire type 2, 16*8+2 = 130, which becomes 82 01,
// followed by its length 00.
const EncodingCase kEncodingCases[] = {
    // Envelope: version only where the capture is started, and written before the case
    // even when it is set after it.
    {"candumpStartWithVersion",
     [](Command& c) {
       c.mutable_candumpstart();
       // Version is field 1, so it comes out as 08 01 ahead of the candumpStart case at field 15,
       // whose key is 15*8+2 = 0x7A.
       c.set_version(1);
     },
     "08 01 7A 00"},
    {"candumpStop", [](Command& c) { c.mutable_candumpstop(); }, "82 01 00"},
    {"resetWithoutVersion", [](Command& c) { c.mutable_reset(); }, "4A 00"},
    {"resetToBootloader", [](Command& c) { c.mutable_resettobootloader(); }, "12 00"},
    {"getFirmwareId", [](Command& c) { c.mutable_getfirmwareid(); }, "9A 03 00"},
    {"pingSeqNo5", [](Command& c) { c.mutable_ping()->set_seqno(5); }, "3A 02 08 05"},
    // The last case set is the one sent.
    {"lastCaseWins",
     [](Command& c) {
       c.mutable_ping()->set_seqno(5);
       // Setting reset clears the ping case, so the ping bytes 3A 02 08 05 do not appear.
       c.mutable_reset();
     },
     "4A 00"},

    // Storage segments: segment 0 and empty data are written explicitly.
    {"eraseSegment4",
     [](Command& c) { c.mutable_eraseconfiguration()->set_segment(4); },
     "C2 09 02 08 04"},
    {"readSegment0",
     [](Command& c) { c.mutable_readconfiguration()->set_segment(0); },
     "BA 09 02 08 00"},
    {"writeTwoBytesToSegment4",
     [](Command& c) {
       auto* w = c.mutable_writeconfiguration();
       w->set_data(std::string("\x01\x02", 2));
       // Though set after the data, the segment still comes first as field 1: 08 04, then data as
       // 12 02 01 02, six bytes in all.
       w->set_segment(4);
     },
     "B2 09 06 08 04 12 02 01 02"},
    {"writeEmptyDataToSegment1",
     [](Command& c) {
       auto* w = c.mutable_writeconfiguration();
       w->set_segment(1);
       // Empty data is still written as 12 00, making the body four bytes.
       w->set_data("");
     },
     "B2 09 04 08 01 12 00"},

    // CAN setup and sending: bus 0 and the false flags are written. The fields are
    // set in reverse order and still come out ascending.
    {"sendStandardFrameOnBus0",
     [](Command& c) {
       auto* m = c.mutable_cansendmessage();
       m->set_isbrs(false);
       m->set_isfd(false);
       m->set_data(std::string("\x11\x22", 2));
       m->set_isextended(false);
       // 0x123 = 291 needs two varint bytes: 291 & 0x7F = 0x23 plus the continuation bit gives A3,
       // and 291 >> 7 = 2; the message has no field 2, so the keys jump from 08 to 18.
       m->set_msgid(0x123);
       m->set_canid(0);
     },
     "F2 01 0F 08 00 18 A3 02 20 00 2A 02 11 22 30 00 38 00"},
    {"setupBus0",
     [](Command& c) {
       auto* m = c.mutable_cansetupbaudrate();
       m->set_canid(0);
       // 500000 becomes the three-byte varint A0 C2 1E, and 2000000 below becomes 80 89 7A.
       m->set_baudrate(500000);
       m->set_fdenable(false);
       m->set_fdbaudrate(2000000);
     },
     "A2 01 0C 08 00 10 A0 C2 1E 18 00 20 80 89 7A"},
    {"terminationOnBus1",
     [](Command& c) {
       auto* m = c.mutable_cansetuptermination();
       m->set_canid(1);
       m->set_enabletermination(true);
     },
     "AA 01 04 08 01 10 01"},

    // Data logger: packed channel ids, mode 0 written, frequency left out.
    {"loggerStartThreeChannels",
     [](Command& c) {
       auto* m = c.mutable_loggerstart();
       // The three ids go as one packed run under key 12: length 03, then 0A 0B 19.
       for (unsigned id : {10u, 11u, 25u}) m->add_inputs(id);
       // Mode active is 0 and still appears as 18 00, while the unset frequency field is absent;
       // with no ids the packed run is left out entirely, as the next case shows.
       m->set_mode(cmd::DataloggerStart::active);
     },
     "A2 06 07 12 03 0A 0B 19 18 00"},
    {"loggerStartNoChannels",
     [](Command& c) { c.mutable_loggerstart()->set_mode(cmd::DataloggerStart::passive); },
     "A2 06 02 18 01"},
    {"loggerGetData", [](Command& c) { c.mutable_loggergetdata(); }, "B2 06 00"},
    {"loggerStop", [](Command& c) { c.mutable_loggerstop(); }, "AA 06 00"},

    // Map tuner: sint32 zig-zag, position 0 written.
    {"setMapValueMinus10",
     [](Command& c) {
       auto* m = c.mutable_maptunersetmapvalue();
       m->set_mapid(5);
       m->set_x(2);
       m->set_y(3);
       // sint32 uses zig-zag, so -10 maps to 2*10-1 = 19, written 13.
       m->set_value(-10);
     },
     "B2 08 08 08 05 10 02 18 03 20 13"},
    {"setMapLabel250",
     [](Command& c) {
       auto* m = c.mutable_maptunersetmaplabel();
       m->set_mapid(5);
       m->set_axis(cmd::yAxis);
       m->set_position(0);
       // Label 250 zig-zags to 500, the two-byte varint F4 03; yAxis is written as 10 01.
       m->set_label(250);
     },
     "A2 08 09 08 05 10 01 18 00 20 F4 03"},
    {"lastValueOfMap5",
     [](Command& c) { c.mutable_maptunergetlastgetvalue()->set_mapid(5); },
     "CA 08 02 08 05"},
    {"getMap5", [](Command& c) { c.mutable_maptunergetmap()->set_mapid(5); }, "C2 08 02 08 05"},

    // Transmission calibration: mode 0 written.
    {"calibrationStartFull",
     [](Command& c) { c.mutable_calibrationstart()->set_calibrationmode(cmd::FullAdaptation); },
     "82 0A 02 08 00"},
    {"calibrationStartControlersOnly",
     [](Command& c) { c.mutable_calibrationstart()->set_calibrationmode(cmd::ControlersOnly); },
     "82 0A 02 08 02"},
    {"calibrationStatus", [](Command& c) { c.mutable_calibrationstatus(); }, "8A 0A 00"},

    // Faults.
    {"faultGetFaultCount", [](Command& c) { c.mutable_faultgetfaultcount(); }, "D2 0A 00"},
    {"faultGetFaults", [](Command& c) { c.mutable_faultgetfaults(); }, "DA 0A 00"},
    {"faultCleanFaults", [](Command& c) { c.mutable_faultcleanfaults(); }, "E2 0A 00"},

    // ISO-TP gateway.
    {"isoTpSendReadDataById",
     [](Command& c) {
       // Field 250 gives key 2002, written D2 0F; the body is targetId 08 18 followed by three
       // data bytes.
       auto* m = c.mutable_isotpsendmessagereq();
       m->set_targetid(0x18);
       m->set_data(std::string("\x22\xF1\x90", 3));
     },
     "D2 0F 07 08 18 12 03 22 F1 90"},
    {"isoTpSendEmpty",
     [](Command& c) {
       auto* m = c.mutable_isotpsendmessagereq();
       m->set_targetid(0x18);
       m->set_data("");
     },
     "D2 0F 04 08 18 12 00"},
    {"isoTpEnable", [](Command& c) { c.mutable_isotpenablereq(); }, "E2 0F 00"},
    {"isoTpDisable", [](Command& c) { c.mutable_isotpdisablereq(); }, "EA 0F 00"},
    {"isoTpTriggerProcedure",
     [](Command& c) {
       auto* m = c.mutable_isotptriggerprocedurereq();
       // Field 256 gives key 2050, written 82 10; subprocedure 0 still appears as 10 00.
       m->set_procedure(1);
       m->set_subprocedure(0);
     },
     "82 10 04 08 01 10 00"},

    // Requests the application never builds still encode by the same rules.
    {"pidTunerReset", [](Command& c) { c.mutable_pidtunerreset()->set_pidid(0); }, "DA 07 02 08 00"},
    {"virtualInputSetNegative",
     [](Command& c) {
       auto* m = c.mutable_virtualinputset();
       m->set_virtualinputid(3);
       // -1 zig-zags to 1, so the value is written 10 01.
       m->set_virtualinputvalue(-1);
     },
     "FA 06 04 08 03 10 01"},
    {"scopeChannel0", [](Command& c) { c.mutable_scopedatareq()->set_channel(0); }, "E2 0D 02 08 00"},
    {"ioTunerSetInputParam",
     [](Command& c) {
       auto* m = c.mutable_iotunersetinputparamreq();
       m->set_inputid(21);
       m->set_paramid(2);
       // -2 zig-zags to 3, giving 18 03; inputId 21 is 0x15.
       m->set_value(-2);
     },
     "C2 0C 06 08 15 10 02 18 03"},
};

// Names each instance after the case, so a failure reports e.g.
// Golden/CommandEncoding.WritesTheUnitsBytes/readSegment0.
INSTANTIATE_TEST_SUITE_P(Golden, CommandEncoding, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A Command with no version and no case set serializes to zero bytes.
TEST(CommandEncoding, EmptyCommandIsNoBytes) {
  EXPECT_EQ(Command().SerializeAsString(), "");
}

}  // namespace
}  // namespace oskro
