/*
 * Checks the wire bytes that proto::serialize writes for configuration messages and what
 * proto::parse reads from them. The encode table builds each message through a fill lambda,
 * compares its bytes with a golden hex string, then parses those bytes into a fresh message of the
 * same type and expects the same bytes again. The decode table goes the other way: it parses
 * golden bytes, checks the fields, and compares the bytes written back, which is where field order
 * and unknown-field grouping show. Further tests cover merging after a parse, failed parses,
 * nested configs kept as serialized bytes in string fields, enum lookup by number, and field and
 * value names in the schema.
 */
#include "config.pb.h"
#include "config_canbus.pb.h"
#include "config_inputs.pb.h"
#include "config_maps.pb.h"
#include "config_outputs.pb.h"
#include "config_units.pb.h"
#include "core/utils/proto_encoding.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace oskro::config {
namespace {

using google::protobuf::Message;

// QByteArray::fromHex skips characters that are not hex digits, so the golden strings may use
// spaces.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
// Both sides of each comparison go through this function, so upper- or lower-case golden text
// compares equal, and a mismatch prints as spaced hex.
std::string spaced(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

struct EncodeCase {
  const char* name;
  // Builds a new message each time it is called. The caller owns it through the base Message type.
  std::function<std::unique_ptr<Message>()> build;
  const char* bytes;
};

template <typename M>
std::unique_ptr<Message> make(const std::function<void(M&)>& fill) {
  auto message = std::make_unique<M>();
  fill(*message);
  return message;
}

// Golden bytes of the encoding rules, one case per rule or edge.
const std::vector<EncodeCase>& encodeCases() {
  // Built once on first call. The returned reference stays valid for ValuesIn and for the
  // generated test names.
  static const std::vector<EncodeCase> cases = {
      {"EmptyConfigurationWritesNothing", [] { return std::make_unique<ConfigData>(); }, ""},
      {"SplitterOutputWritesPinZero",
       [] {
         // An explicit pin of 0 is still written (20 00), because the field's presence is tracked
         // and not only its value.
         return make<Output>([](Output& o) {
           o.set_type(5);
           o.set_pin(0);
         });
       },
       "18 05 20 00"},
      {"AliasSetBeforeIdStillWritesIdFirst",
       [] {
         // Fields are written in field-number order, not the order they were set. So id (field 1,
         // 08 15) comes before alias (field 5, 2a 01 61).
         return make<Input>([](Input& i) {
           i.set_alias("a");
           i.set_id(21);
         });
       },
       "08 15 2a 01 61"},
      {"NegativeInt32IsTenByteVarint", [] { return make<Input>([](Input& i) { i.set_id(-1); }); },
       "08 ff ff ff ff ff ff ff ff ff 01"},
      {"Sint32IsZigZag",
       [] {
         // dataloggerchannel is sint32, so 10 is written as 2*10 = 20 (0x14).
         return make<Input>([](Input& i) {
           i.set_dataloggerchannel(10);
           i.set_pin(3);
         });
       },
       "10 14 20 03"},
      {"NegativeSint32IsZigZag",
       [] { return make<Output>([](Output& o) { o.set_dataloggerchannel(-1); }); }, "10 01"},
      {"EmptyTextAndBytesAreWrittenWhenSet",
       [] {
         // Setting an empty string still marks the field present, so each is written as its key
         // plus a zero length.
         return make<Input>([](Input& i) {
           i.set_config("");
           i.set_alias("");
         });
       },
       "2a 00 32 00"},
      {"FloatIsFourLittleEndianBytes",
       [] { return make<Input>([](Input& i) { i.set_minvalue(1.5f); }); }, "45 00 00 c0 3f"},
      {"InputIsPresetIsFieldTwenty",
       [] { return make<Input>([](Input& i) { i.set_ispreset(false); }); }, "a0 01 00"},
      {"OutputUnitIsFieldNine",
       [] { return make<Output>([](Output& o) { o.set_unit("V"); }); }, "4a 01 56"},
      {"CanObjectCountWithoutPresets",
       [] { return make<ConfigData>([](ConfigData& c) { c.set_canobjectcount(1); }); }, "40 01"},
      {"ConfigDataListsInFieldOrder",
       [] {
         // The fields are set in the order 13, 4, 3, 8 but written as 3, 4, 8, 13 (keys 1a, 22,
         // 40, 6a).
         return make<ConfigData>([](ConfigData& c) {
           c.add_canbusrouter()->set_sourcecanbusid(1);
           c.add_outputs()->set_id(21);
           c.add_inputs()->set_id(21);
           c.set_canobjectcount(4);
         });
       },
       "1a 02 08 15 22 02 08 15 40 04 6a 02 08 01"},
      {"AnalogInputRange12V",
       [] {
         // inminvalue 512 encodes as 80 08. An explicit false for saturation is still written as
         // 10 00.
         return make<AdcConfiguration>([](AdcConfiguration& a) {
           a.set_range(AdcConfiguration::range12V);
           a.set_inminvalue(512);
           a.set_saturation(false);
         });
       },
       "08 02 10 00 28 80 08"},
      {"FrequencyInputPullupsArePacked",
       [] {
         return make<PhonicWheelConfiguration>([](PhonicWheelConfiguration& p) {
           // 330 becomes ca 02 and 2200 (0x898) becomes 98 11. Both sit under one field-2 key with
           // length 4.
           p.add_enablepullups(330);
           p.add_enablepullups(2200);
         });
       },
       "12 04 ca 02 98 11"},
      {"FaultVoltageLoPullupIsField34",
       [] {
         // Field 34 times 8 is 272, giving the key bytes 90 02.
         return make<PhonicWheelConfiguration>(
             [](PhonicWheelConfiguration& p) { p.set_faultvoltagelopullup(7); });
       },
       "90 02 07"},
      {"PackedFloatsAreLittleEndian",
       [] {
         // A packed float list writes four bytes per element, so 1.0f becomes 00 00 80 3f.
         return make<PhonicWheelConfiguration>(
             [](PhonicWheelConfiguration& p) { p.add_referencebpvoltage(1.0f); });
       },
       "a2 02 04 00 00 80 3f"},
      {"EmptyPackedListIsLeftOut",
       [] { return make<MapInputConfigData>([](MapInputConfigData& m) { m.set_inputid(21); }); },
       "08 15"},
      {"DigitalInputInvertIsField10",
       [] {
         // delay -2 is zig-zag 3 and interspace 5 is zig-zag 10. invert, field 10, comes last (50
         // 01).
         return make<DigitalInConfiguration>([](DigitalInConfiguration& d) {
           d.set_invert(true);
           d.set_enablefilter(true);
           d.set_delay(-2);
           d.set_interspace(5);
         });
       },
       "08 01 10 03 20 0a 50 01"},
      {"SplitterOutputIds",
       [] {
         return make<SplitterOutputConfigData>([](SplitterOutputConfigData& s) {
           s.add_outputids(21);
           s.add_outputids(23);
         });
       },
       "0a 02 15 17"},
      {"CurrentOutputDoublesAndResistance",
       [] {
         // resistancemin is a double at field 25 (key c9 01). 4.5 is 0x4012000000000000, written
         // low byte first.
         return make<CurrentConfiguration>([](CurrentConfiguration& c) {
           c.set_resistance(4);
           c.set_resistancemin(4.5);
         });
       },
       "10 04 c9 01 00 00 00 00 00 00 12 40"},
      {"CurrentOutputLambdaIsField9",
       [] { return make<CurrentConfiguration>([](CurrentConfiguration& c) { c.set_lambda(1.0); }); },
       "49 00 00 00 00 00 00 f0 3f"},
      {"PwmOutput",
       [] {
         // frequency 200 is c8 01 under key 88 01 (field 17). peakandholdpeakvalue -3 is zig-zag 5
         // under key a8 01 (field 21).
         return make<PwmConfiguration>([](PwmConfiguration& p) {
           p.set_frequency(200);
           p.set_invert(false);
           p.set_peakandholdpeakvalue(-3);
         });
       },
       "08 00 88 01 c8 01 a8 01 05"},
      {"BusWithoutSignalsWritesZeroCounts",
       [] {
         // Every explicit zero and false is written. 500000 becomes a0 c2 1e and 1000000 becomes
         // c0 84 3d.
         return make<Canbus>([](Canbus& b) {
           b.set_canbusid(1);
           b.set_baudrate(500000);
           b.set_standardinputframecount(0);
           b.set_extendedinputframecount(0);
           b.set_standardoutputframecount(0);
           b.set_extendedoutputframecount(0);
           b.set_enabletermination(false);
           b.set_entitiescount(0);
           b.set_fdenable(false);
           b.set_fdbaudrate(1000000);
         });
       },
       "08 01 10 a0 c2 1e 18 00 28 00 38 00 48 00 58 00 60 00 70 00 78 c0 84 3d"},
      {"OutputFrameDescription",
       [] {
         // messageid is a fixed 32-bit field (key 0d), so 0x18FF0001 is written as 01 00 ff 18.
         return make<CanbusOutputFrameDescription>([](CanbusOutputFrameDescription& f) {
           f.set_messageid(0x18FF0001);
           f.set_outputcount(2);
           f.set_framelength(8);
           f.set_period(10);
           f.set_updateifdirty(false);
         });
       },
       "0d 01 00 ff 18 10 02 18 08 20 0a 28 00"},
      {"CanSignalInputExtendedSignedBitFieldBigEndian",
       [] {
         // messageid uses four fixed bytes (key 15). faultminvalue -1 is zig-zag 1 under key 78
         // (field 15).
         return make<CanbusInputConfiguration>([](CanbusInputConfiguration& c) {
           c.set_messageid(0x123);
           c.set_messageidtype(CanbusInputConfiguration::Extended);
           c.set_type(CanbusInputConfiguration::SignedBitFieldBigEndian);
           c.set_faultminvalue(-1);
         });
       },
       "15 23 01 00 00 18 00 20 09 78 01"},
      {"CanSignalInputStandardFloatLittleEndian",
       [] {
         return make<CanbusInputConfiguration>([](CanbusInputConfiguration& c) {
           c.set_messageidtype(CanbusInputConfiguration::Standard);
           c.set_type(CanbusInputConfiguration::FloatLittleEndian);
         });
       },
       "18 01 20 05"},
      {"CanOutputCounterField",
       [] {
         // inmaxvalue is field 12 (key 60); 100 is 0x64.
         return make<CanbusOutputConfiguration>([](CanbusOutputConfiguration& c) {
           c.set_type(CanbusOutputConfiguration::CounterField);
           c.set_inmaxvalue(100);
         });
       },
       "20 06 60 64"},
      {"PresetEntityHandler",
       [] {
         return make<CanbusEntityHandler>([](CanbusEntityHandler& e) {
           e.set_type(3);
           e.set_config("");
         });
       },
       "10 03 1a 00"},
      {"MapIdsAndAlias",
       [] {
         // maptunerid 11 is written as zig-zag 22 (0x16). The fields come out in the order 1, 2,
         // 3, 7, whatever order they were set in.
         return make<Map>([](Map& m) {
           m.set_config("");
           m.set_maptunerid(11);
           m.set_alias("tp");
           m.set_id(11);
         });
       },
       "08 0b 12 02 74 70 18 16 3a 00"},
      {"Map3DAxesAreZigZagPacked",
       [] {
         // Zig-zag maps -1 to 1, 1 to 2, and -64 to 127 (0x7f).
         return make<Map3D>([](Map3D& m) {
           m.add_x(-1);
           m.add_x(1);
           m.add_y(0);
           m.add_values(-64);
         });
       },
       "0a 02 01 02 12 01 00 1a 01 7f"},
      {"DriverIdsFromZero",
       [] {
         return make<Driver>([](Driver& d) {
           d.set_id(0);
           d.set_type(7);
           d.set_config("\x01", 1);
         });
       },
       "08 00 10 07 1a 01 01"},
      {"EstimationsPackedDoubles",
       [] {
         // thetavalues is a packed double list, so one element gives length 8.
         return make<Estimations>([](Estimations& e) {
           e.set_id(85);
           e.add_thetavalues(1.0);
           e.set_initialized(true);
         });
       },
       "08 55 1a 08 00 00 00 00 00 00 f0 3f 28 01"},
      {"UnitsFarenheit",
       [] { return make<Units>([](Units& u) { u.set_temperatureunit(Units::farenheit); }); },
       "20 01"},
      {"UnitsCelciusExplicit",
       [] { return make<Units>([](Units& u) { u.set_temperatureunit(Units::celcius); }); },
       "20 00"},
  };
  return cases;
}

class ConfigEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(ConfigEncoding, WritesGoldenBytesAndReadsThemBack) {
  const EncodeCase& c = GetParam();
  const auto message = c.build();
  // Golden and written bytes are compared as spaced hex, so a failure prints readable bytes.
  const QByteArray written = proto::serialize(*message);
  EXPECT_EQ(spaced(written), spaced(hex(c.bytes)));

  // Read back and written again: the same bytes, explicit zeros included.
  std::unique_ptr<Message> reread(message->New());
  // New() yields an empty message of the same concrete type. Parsing into it and writing again
  // must give identical bytes, which holds only if explicit defaults keep their presence.
  ASSERT_TRUE(proto::parse(*reread, written));
  EXPECT_EQ(spaced(proto::serialize(*reread)), spaced(written));
}

INSTANTIATE_TEST_SUITE_P(Golden, ConfigEncoding, ::testing::ValuesIn(encodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes read from the wire, the fields they give, and the bytes written again.
struct DecodeCase {
  const char* name;
  // Makes the empty message that the read bytes are parsed into.
  std::function<std::unique_ptr<Message>()> empty;
  const char* read;
  std::function<void(const Message&)> check;
  const char* written;
};

template <typename M>
std::function<void(const Message&)> expect(const std::function<void(const M&)>& check) {
  // The static_cast is valid only when the row's empty factory builds the same M.
  return [check](const Message& m) { check(static_cast<const M&>(m)); };
}

template <typename M>
std::function<std::unique_ptr<Message>()> empty() {
  return [] { return std::make_unique<M>(); };
}

const std::vector<DecodeCase>& decodeCases() {
  static const std::vector<DecodeCase> cases = {
      {"ZeroBytesGiveAnUnsetConfiguration", empty<ConfigData>(), "",
       expect<ConfigData>([](const ConfigData& c) {
         // ListFields reports only fields that are present, so an empty list proves that no zero
         // was recorded as set.
         std::vector<const google::protobuf::FieldDescriptor*> set;
         c.GetReflection()->ListFields(c, &set);
         EXPECT_TRUE(set.empty());
         EXPECT_FALSE(c.has_version());
         EXPECT_FALSE(c.has_units());
         // units() gives the default instance when absent, so its pressure unit reads as the enum
         // default kPa.
         EXPECT_EQ(c.units().pressureunit(), Units::kPa);
       }),
       ""},
      {"ExplicitZerosStaySet", empty<Output>(), "20 00 10 00",
       expect<Output>([](const Output& o) {
         // Both zeros were read explicitly, so they stay set. They are written back in
         // field-number order, 10 00 before 20 00.
         EXPECT_TRUE(o.has_pin());
         EXPECT_TRUE(o.has_dataloggerchannel());
         EXPECT_FALSE(o.has_id());
       }),
       "10 00 20 00"},
      {"UnknownPressureReadsKpaAndSurvives", empty<Units>(), "08 03",
       expect<Units>([](const Units& u) {
         // 3 is not a Pressure value, so the field stays unset and the number is held as one
         // unknown field, which is written back.
         EXPECT_FALSE(u.has_pressureunit());
         EXPECT_EQ(u.pressureunit(), Units::kPa);
         EXPECT_EQ(u.GetReflection()->GetUnknownFields(u).field_count(), 1);
       }),
       "08 03"},
      {"UnknownEnumNumberGoesAfterKnownFields", empty<Units>(), "08 03 20 01",
       expect<Units>([](const Units& u) { EXPECT_EQ(u.temperatureunit(), Units::farenheit); }),
       "20 01 08 03"},
      {"EnumGapIsUnknown", empty<CanbusOutputConfiguration>(), "20 05 28 08",
       expect<CanbusOutputConfiguration>([](const CanbusOutputConfiguration& c) {
         // 5 is not an OutputType value (see EnumLookupByNumber), so type reads as its default and
         // 20 05 moves behind the known length.
         EXPECT_FALSE(c.has_type());
         EXPECT_EQ(c.type(), CanbusOutputConfiguration::UnsignedBigEndian);
         EXPECT_EQ(c.length(), 8u);
       }),
       "28 08 20 05"},
      {"UnknownFieldsGroupedByFirstAppearance", empty<Input>(), "60 01 58 02 60 03 08 15 58 04",
       expect<Input>([](const Input& i) { EXPECT_EQ(i.id(), 21); }),
       "08 15 60 01 60 03 58 02 58 04"},
      {"UnknownFieldsGroupedInsideNestedMessages", empty<ConfigData>(),
       "1a 06 60 01 58 02 60 03 40 01",
       expect<ConfigData>([](const ConfigData& c) { ASSERT_EQ(c.inputs_size(), 1); }),
       "1a 06 60 01 60 03 58 02 40 01"},
      {"UnknownEnumNumbersMixWithUnknownFieldsByNumber", empty<DigitalInConfiguration>(),
       "a0 01 07 b0 01 01 a0 01 09 08 01",
       expect<DigitalInConfiguration>([](const DigitalInConfiguration& d) {
         // Both values under key a0 01 fall outside the mode enum, so mode is unset. They are
         // written together, before the unknown field 22 (b0 01).
         EXPECT_FALSE(d.has_mode());
         EXPECT_TRUE(d.enablefilter());
       }),
       "08 01 a0 01 07 a0 01 09 b0 01 01"},
      {"UnpackedRepeatedIsAcceptedAndWrittenPacked", empty<MapInputConfigData>(), "18 01 18 02",
       expect<MapInputConfigData>([](const MapInputConfigData& m) {
         // The two separate entries are zig-zag 01 and 02, that is -1 and 1. They are written back
         // as one packed entry.
         ASSERT_EQ(m.outputvalues_size(), 2);
         EXPECT_EQ(m.outputvalues(0), -1);
         EXPECT_EQ(m.outputvalues(1), 1);
       }),
       "1a 02 01 02"},
      {"RepeatedMessageEntriesKeepTheirOrder", empty<ConfigData>(), "2a 02 08 0b 2a 02 08 0c",
       expect<ConfigData>([](const ConfigData& c) {
         ASSERT_EQ(c.maps_size(), 2);
         EXPECT_EQ(c.maps(0).id(), 11u);
         EXPECT_EQ(c.maps(1).id(), 12u);
       }),
       "2a 02 08 0b 2a 02 08 0c"},
      {"UnusedInputTypeStillLoadsTheOthers", empty<ConfigData>(), "1a 02 18 09 1a 04 08 16 18 00",
       expect<ConfigData>([](const ConfigData& c) {
         ASSERT_EQ(c.inputs_size(), 2);
         // An input type of 9 is kept as a plain number, and the next input still loads.
         EXPECT_EQ(c.inputs(0).type(), 9);
         EXPECT_EQ(c.inputs(1).id(), 22);
       }),
       "1a 02 18 09 1a 04 08 16 18 00"},
      {"UnitsOfAnotherToolAreKept", empty<ConfigData>(), "52 02 10 01 40 01",
       expect<ConfigData>([](const ConfigData& c) {
         // units is field 10 (key 52), read before canObjectCount (field 8), so writing moves it
         // after 40 01. Its field 2 value of 1 is FtLb.
         EXPECT_TRUE(c.has_units());
         EXPECT_EQ(c.units().torqueunit(), Units::FtLb);
       }),
       "40 01 52 02 10 01"},
  };
  return cases;
}

class ConfigDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ConfigDecoding, ReadsFieldsAndWritesByTheRules) {
  const DecodeCase& c = GetParam();
  auto message = c.empty();
  ASSERT_TRUE(proto::parse(*message, hex(c.read)));
  c.check(*message);
  EXPECT_EQ(spaced(proto::serialize(*message)), spaced(hex(c.written)));
}

INSTANTIATE_TEST_SUITE_P(Golden, ConfigDecoding, ::testing::ValuesIn(decodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigEncodingRules, SerializeGroupsUnknownFieldsAddedAfterParsing) {
  // Merging more bytes into a parsed message appends unknown fields in read order;
  // writing still groups them.
  Input input;
  // After parse the unknown fields are 11 and then 12. The merge appends another 11, which breaks
  // the grouping.
  ASSERT_TRUE(proto::parse(input, hex("58 01 60 02")));
  ASSERT_TRUE(input.MergeFromString(hex("58 03").toStdString()));
  EXPECT_FALSE(proto::unknownFieldsGrouped(input));
  // proto::serialize groups the unknown fields when writing, giving 11, 11, 12.
  EXPECT_EQ(spaced(proto::serialize(input)), spaced(hex("58 01 58 03 60 02")));
  // The message itself is left as it was.
  EXPECT_EQ(input.GetReflection()->GetUnknownFields(input).field(1).number(), 12);
}

TEST(ConfigEncodingRules, SettingAFieldAfterAnUnknownNumberKeepsBoth) {
  Units units;
  ASSERT_TRUE(proto::parse(units, hex("08 03")));
  // The known field is written first, and the unknown 3 stays as a second entry for the same field
  // number.
  units.set_pressureunit(Units::Bar);
  EXPECT_EQ(spaced(proto::serialize(units)), spaced(hex("08 01 08 03")));
}

TEST(ConfigEncodingRules, MalformedBytesFailAndLeaveTheMessageEmpty) {
  // In order: a submessage cut short, a key with no value, a key with no length, a varint too
  // long, and a key with wire type 7.
  for (const char* bad : {"1a 05 08", "08", "0a", "ff ff ff ff ff ff ff ff ff ff ff", "0f"}) {
    SCOPED_TRACE(bad);
    ConfigData config;
    // This value is set first to show that a failed parse leaves no earlier field behind.
    config.set_version(3);
    EXPECT_FALSE(proto::parse(config, hex(bad)));
    EXPECT_FALSE(config.has_version());
    // parseAs reports the same failure as an empty optional.
    EXPECT_FALSE(proto::parseAs<ConfigData>(hex(bad)).has_value());
  }
}

TEST(ConfigEncodingRules, WrittenConfigurationReadsBackToTheSameBytes) {
  ConfigData config;
  auto* input = config.add_inputs();
  input->set_id(21);
  input->set_dataloggerchannel(10);
  input->set_type(0);
  input->set_pin(0);
  input->set_alias("Analog Input");
  AdcConfiguration adc;
  adc.set_range(AdcConfiguration::rangeRaw);
  adc.set_inminvalue(300);
  // Nested configs are stored as serialized bytes inside string fields. They must survive the
  // outer round trip byte for byte.
  input->set_config(proto::serialize(adc).toStdString());
  auto* output = config.add_outputs();
  output->set_id(21);
  output->set_type(5);
  output->set_pin(0);
  output->set_alias("Controller");
  auto* bus = config.add_canbus();
  bus->set_canbusid(1);
  bus->set_standardinputframecount(1);
  auto* frame = bus->add_standardinputframes();
  frame->set_messageid(0x100);
  frame->set_inputcount(1);
  auto* map = config.add_maps();
  map->set_id(11);
  Map3D table;
  table.add_x(0);
  map->set_config(proto::serialize(table).toStdString());
  config.add_drivers()->set_id(0);
  config.set_canobjectcount(1);
  config.add_canbusrouter()->set_destinationcanbusid(2);

  const QByteArray bytes = proto::serialize(config);
  const auto reread = proto::parseAs<ConfigData>(bytes);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(spaced(proto::serialize(*reread)), spaced(bytes));
  // The inner AdcConfiguration is parsed again from the re-read outer message.
  const auto adcBack = proto::parseAs<AdcConfiguration>(QByteArray::fromStdString(reread->inputs(0).config()));
  ASSERT_TRUE(adcBack.has_value());
  EXPECT_EQ(adcBack->inminvalue(), 300);
}

TEST(ConfigEncodingRules, EnumLookupByNumber) {
  // Only numbers that the enum lists give a value. The gap at 5 and the negative -1 for Pressure
  // give nullopt.
  EXPECT_EQ(proto::enumFromNumber<CanbusOutputConfiguration::OutputType>(5), std::nullopt);
  EXPECT_EQ(proto::enumFromNumber<CanbusOutputConfiguration::OutputType>(6),
            CanbusOutputConfiguration::CounterField);
  EXPECT_EQ(proto::enumFromNumber<CanbusInputConfiguration::InputType>(9),
            CanbusInputConfiguration::SignedBitFieldBigEndian);
  EXPECT_EQ(proto::enumFromNumber<Units::Pressure>(3), std::nullopt);
  EXPECT_EQ(proto::enumFromNumber<Units::Pressure>(-1), std::nullopt);
  EXPECT_EQ(proto::enumFromNumber<DivideInputConfigData::Operation>(6), DivideInputConfigData::Xor);
}

// The schema keeps some spellings that look wrong; other tools depend on them.
TEST(ConfigSchema, KeepsItsOwnSpellings) {
  const auto* units = Units::descriptor();
  EXPECT_NE(units->FindEnumValueByName("celcius"), nullptr);
  EXPECT_NE(units->FindEnumValueByName("farenheit"), nullptr);
  const auto* current = CurrentConfiguration::descriptor();
  for (const char* name : {"Unused1", "Unused2", "Unused3", "Unused4", "Unused5", "Unused6"}) {
    EXPECT_NE(current->FindFieldByName(name), nullptr) << name;
  }
  EXPECT_NE(DivideInputConfigData::descriptor()->FindFieldByName("dividentInputId"), nullptr);
  // Field 8 is why canObjectCount is written under key 40 in the encode cases.
  EXPECT_EQ(ConfigData::descriptor()->FindFieldByName("canObjectCount")->number(), 8);
  // Input id is signed, so -1 costs ten bytes, while Output id is unsigned.
  EXPECT_EQ(Input::descriptor()->FindFieldByName("id")->type(),
            google::protobuf::FieldDescriptor::TYPE_INT32);
  EXPECT_EQ(Output::descriptor()->FindFieldByName("id")->type(),
            google::protobuf::FieldDescriptor::TYPE_UINT32);
}

}  // namespace
}  // namespace oskro::config
