/*
 * Pins the wire bytes of the firmware server messages and their round trip. A table of cases
 * builds each message through the proto builders or the generated setters and pairs it with an
 * expected hex string. A parameterised test serializes each message, compares the result with the
 * hex, parses it into a fresh instance of the same type and serializes it again. The plain tests
 * cover other behaviour: which oneof case a request takes from raw bytes, how unknown enum numbers
 * in a packed list are kept, how setting one oneof case clears another, and enum lookup by number.
 */
#include "core/utils/message_builders.h"
#include "core/utils/proto_encoding.h"
#include "firmware_server.pb.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace oskro::firmware_server {
namespace {

using google::protobuf::Message;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
std::string spaced(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// The name becomes the suffix of the generated test name. The builder returns the message through
// its base class, so cases of different message types fit in one table. The bytes are hex text and
// may contain spaces.
struct EncodeCase {
  const char* name;
  std::function<std::unique_ptr<Message>()> build;
  const char* bytes;
};

// Moves a concrete message into a Message pointer, so every case lambda has the same return type
// for the std::function.
template <typename M>
std::unique_ptr<Message> own(M message) {
  return std::make_unique<M>(std::move(message));
}

const std::vector<EncodeCase>& encodeCases() {
  using namespace oskro::proto;
  // The table is static, so it is built once and the reference handed to ValuesIn stays valid for
  // the whole run.
  static const std::vector<EncodeCase> cases = {
      {"SerialNumberOfABootloader",
       [] {
         return own(makeSoftwareServerResponse({.getSerialNumber = makeGetSerialNumberResp({
                                                    .deviceMode = GetSerialNumberResp::BootloaderMode,
                                                    .serialNo = "Z1",
                                                    .deviceUsbVID = 0x1209,
                                                    .deviceUsbPID = 0xEEEF,
                                                })}));
       },
       "0a 0d 0a 02 5a 31 10 01 18 89 24 20 ef dd 03"},
      {"SerialNumberWithoutSerialOrIds",
       [] {
         // Only the device mode is given, so the serial number and USB ids must add nothing to the
         // output.
         return own(makeSoftwareServerResponse({.getSerialNumber = makeGetSerialNumberResp(
                                                    {.deviceMode = GetSerialNumberResp::ApplicationMode})}));
       },
       "0a 02 10 02"},
      {"ChosenFirmwareVersion",
       [] {
         return own(makeSoftwareServerResponse(
             {.getFirmwareVersion = makeGetFirmwareVersionsResp(QStringLiteral("1.2"))}));
       },
       "12 05 0a 03 31 2e 32"},
      {"PacketFromTheUnitCarriesOnlyData",
       [] {
         return own(makeSoftwareServerResponse(
             {.receivePacketFromZoz = makeReceivePacketFromZoz(QByteArray("\x00\x01", 2))}));
       },
       "1a 04 12 02 00 01"},
      {"EmptyPacketFromTheUnitStillWritesData",
       [] { return own(makeReceivePacketFromZoz(QByteArray())); }, "12 00"},
      {"ReconnectIsAnEmptyCase",
       [] { return own(makeSoftwareServerResponse({.reconnect = ReconnectResp()})); }, "22 00"},
      {"DeclinedAgreementWritesBothFalse",
       [] {
         // Both false flags appear in the output, so a declined agreement can be told apart from
         // an answer that was never filled in.
         return own(makeSoftwareServerResponse(
             {.showEula = makeShowEulaResp({.eulaAccepted = false, .offroadAccepted = false})}));
       },
       "3a 04 08 00 10 00"},
      {"AcceptedAgreement",
       [] { return own(makeShowEulaResp({.eulaAccepted = true, .offroadAccepted = true})); },
       "08 01 10 01"},
      {"ProcedureListAnswerIsCase14",
       [] {
         // Built with the generated setters, which also checks the procedure list case number with
         // a nested repeated item.
         SoftwareServerResponse response;
         auto* item = response.mutable_udsprocedurelistresp()->add_items();
         item->set_itemid(1);
         item->set_label("x");
         return own(response);
       },
       "72 07 0a 05 08 01 12 01 78"},
      {"ConnectResultIsField2",
       [] {
         ConnectResp resp;
         // The result is written even at this value, which pins the field number that the connect
         // result uses.
         resp.set_result(Ok);
         return own(resp);
       },
       "10 00"},
      {"MessageButtonsArePacked",
       [] {
         ShowMessageReq req;
         // Two buttons and an icon, to show that repeated enum values go into one packed entry
         // before the icon field.
         req.add_messagebuttons(ShowMessageReq::bOk);
         req.add_messagebuttons(ShowMessageReq::bIgnore);
         req.set_messageicon(ShowMessageReq::Question);
         return own(req);
       },
       "20 04 2a 02 01 12"},
      {"UploadSteps",
       [] {
         SoftwareServerRequest request;
         auto* upload = request.mutable_firmwareupload();
         auto* step = upload->add_uploadstep();
         step->set_step(1);
         // The explicit length lets a command byte go in as a std::string without relying on a
         // terminator. A false checkpoint is still set, to show how it is written.
         step->set_command("\x0a", 1);
         step->set_checkpoint(false);
         upload->set_stepcount(1);
         return own(request);
       },
       "42 0b 0a 07 08 01 12 01 0a 20 00 10 01"},
      {"VersionsInServerOrder",
       [] {
         SoftwareServerRequest request;
         auto* versions = request.mutable_getfirmwareversion();
         // Added in reverse alphabetical order, to show that the repeated list keeps the order it
         // was built in and is not sorted.
         versions->add_firmwareversions()->set_version("b");
         versions->add_firmwareversions()->set_version("a");
         return own(request);
       },
       "12 0a 0a 03 0a 01 62 0a 03 0a 01 61"},
  };
  return cases;
}

class FirmwareServerEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FirmwareServerEncoding, WritesGoldenBytesAndReadsThemBack) {
  const EncodeCase& c = GetParam();
  const auto message = c.build();
  const QByteArray written = proto::serialize(*message);
  EXPECT_EQ(spaced(written), spaced(hex(c.bytes)));
  // New() gives an empty message of the same concrete type, so the bytes are parsed with the right
  // schema without knowing the type here.
  std::unique_ptr<Message> reread(message->New());
  ASSERT_TRUE(proto::parse(*reread, written));
  // Serializing the parsed copy again must give the same bytes, so nothing is lost or reordered on
  // the way back in.
  EXPECT_EQ(spaced(proto::serialize(*reread)), spaced(written));
}

// gtest test names may only contain letters, digits and underscores, so every case name must keep
// to those and be unique.
INSTANTIATE_TEST_SUITE_P(Golden, FirmwareServerEncoding, ::testing::ValuesIn(encodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareServerMessages, RequestCasesFromTheWire) {
  struct Case {
    const char* bytes;
    SoftwareServerRequest::RequestCase expected;
  };
  // Every input, the empty one included, must parse. Only the case that is chosen differs.
  const std::vector<Case> cases = {
      {"", SoftwareServerRequest::REQUEST_NOT_SET},
      {"0a 00", SoftwareServerRequest::kGetSerialNumber},
      {"1a 02 12 00", SoftwareServerRequest::kSendPacketToZoz},
      {"22 00", SoftwareServerRequest::kReconnect},
      {"32 00", SoftwareServerRequest::kShowMessage},
      {"3a 00", SoftwareServerRequest::kShowEula},
      {"5a 00", SoftwareServerRequest::kLoginPrompt},
      {"72 00", SoftwareServerRequest::kUdsProcedureListReq},
      {"22 00 3a 00", SoftwareServerRequest::kShowEula},  // the last case wins
      {"6a 00", SoftwareServerRequest::REQUEST_NOT_SET},  // 13 is no case
  };
  // SCOPED_TRACE adds the input bytes to any failure inside the loop, so a failure shows which
  // case broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto request = proto::parseAs<SoftwareServerRequest>(hex(c.bytes));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->request_case(), c.expected);
  }
}

TEST(FirmwareServerMessages, UnknownButtonNumbersStayUnknown) {
  // The packed list keeps the known buttons; 40 is set aside and written after them.
  const auto request = proto::parseAs<ShowMessageReq>(hex("2a 03 01 28 02"));
  ASSERT_TRUE(request.has_value());
  // Only the known values count toward the size, and the unknown one is not kept as an enum entry.
  ASSERT_EQ(request->messagebuttons_size(), 2);
  // The second kept value is the one that followed the unknown number, so indexes move past the
  // dropped value.
  EXPECT_EQ(request->messagebuttons(1), ShowMessageReq::bOpen);
  // Serializing again keeps the unknown number and does not lose it, but it is no longer in the
  // packed list with the known buttons.
  EXPECT_EQ(spaced(proto::serialize(*request)), spaced(hex("2a 02 01 02 28 28")));
}

TEST(FirmwareServerMessages, SettingACaseClearsThePreviousOne) {
  SoftwareServerResponse response;
  response.mutable_reconnect();
  EXPECT_TRUE(response.has_reconnect());
  // Asking for the mutable eula message switches the oneof, which drops the reconnect message that
  // was set before.
  response.mutable_showeula()->set_eulaaccepted(true);
  EXPECT_FALSE(response.has_reconnect());
  EXPECT_EQ(response.response_case(), SoftwareServerResponse::kShowEula);
  // When both cases are given, the builder ends on showEula. With several cases, the builder's own
  // order decides the result, not the order of the designated initialisers.
  const auto built = proto::makeSoftwareServerResponse(
      {.reconnect = ReconnectResp(), .showEula = proto::makeShowEulaResp({.eulaAccepted = true})});
  EXPECT_EQ(built.response_case(), SoftwareServerResponse::kShowEula);
}

TEST(FirmwareServerMessages, EnumLookupByNumber) {
  // enumFromNumber returns an optional and gives nullopt for a number that has no enumerator, as 3
  // has here.
  EXPECT_EQ(proto::enumFromNumber<GetSerialNumberResp::DeviceMode>(2),
            GetSerialNumberResp::ApplicationMode);
  EXPECT_EQ(proto::enumFromNumber<GetSerialNumberResp::DeviceMode>(3), std::nullopt);
  EXPECT_EQ(proto::enumFromNumber<ShowMessageResp::Buttons>(18), ShowMessageResp::bIgnore);
  EXPECT_EQ(proto::enumFromNumber<Result>(1), Error);
}

}  // namespace
}  // namespace oskro::firmware_server
