/*
 * Pins the behaviour of CAN bus signal inputs and outputs built by CanbusFactory. It covers their
 * parameter trees and item names, the exact bytes serializeConfig writes and how deserializeConfig
 * and setValues read them back, and the settings that make a write throw DeviceConfigError. It
 * also covers the free decodeCanSignal reader and the interpolation view built on an input. Each
 * test builds a fresh IODeviceModel and factory, edits parameters through the public members or by
 * node name, and checks serialized or decoded results. Tests that touch the model end with
 * deliver() so that events posted during the test run before the fixture is destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "config_canbus.pb.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"

namespace oskro {
namespace {

using InType = CanbusSignalInput::SignalType;
using OutType = CanbusOutput::SignalType;

// Lets expected bytes be written in space-separated groups for readability; the spaces are dropped
// before QByteArray::fromHex, so the grouping has no effect on the bytes compared.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// Runs the events queued for this thread. PinIsTheNetworkAndMovesTheRecord reads the factory's
// frame record only after calling this.
void deliver() { QCoreApplication::sendPostedEvents(); }

// The factory is built from the model by reference, so model must stay declared first: members are
// constructed in declaration order and destroyed in reverse.
struct Fixture {
  IODeviceModel model;
  CanbusFactory factory{model};
};

// The collected names follow forEachNode order, root first, and must match the list exactly, so
// adding or reordering a node breaks this test.
TEST(CanbusSignalInput, TreeNamesAndTexts) {
  Fixture f;
  auto input = f.factory.createCanbusInput();
  QStringList names;
  input->deviceParameter()->forEachNode([&](DeviceParameter& n) { names << n.name(); });
  EXPECT_EQ(names, (QStringList{"Canbus Signal", "Signal Parameters", "Can network", "Frame ID", "Frame Type",
                                "Signal Type", "Offset", "Length", "Default Value", "Fault Value", "Timeout",
                                "Timeout Mode", "Saturation", "Interpolation", "Interpolation In 1",
                                "Interpolation In 2", "Interpolation Out 1", "Interpolation Out 2", "Allowed Range",
                                "Allowed Range Min", "Allowed Range Max"}));
  // The editor allows up to 0x3FFFFFFF even though a write rejects any ID above 0x1FFFFFFF;
  // SettingsThatCannotBeSentFailTheWrite checks that gap.
  EXPECT_EQ(input->frameId->intMaxValue(), 0x3FFFFFFF);
  EXPECT_EQ(input->frameId->intBase(), 16);
  EXPECT_EQ(input->frameId->parameterPrefix(), "0x");
  EXPECT_EQ(input->signalType->parameterValues().size(), 10);
  // Index 7 of the ten texts is the value signalType holds, and the same index order drives
  // EverySignalTypeMapsBothWays.
  EXPECT_EQ(input->signalType->parameterValues().at(7), "Signed bitfield big endian");
  EXPECT_EQ(input->timeoutType->parameterValues(), (QStringList{"Keep old value", "Default value", "Fault value"}));
  EXPECT_EQ(input->timeout->intMaxValue(), 50000);
  EXPECT_EQ(input->interpolationInA->intMinValue(), -10000);
  EXPECT_EQ(input->inputType(), 4);
  EXPECT_EQ(input->deviceTypeName(), "CAN Bus Input");
  // A new input has pin 1, frame ID 0x123, and offset and length 0, shown as "<type name>
  // <pin>#<frame id in hex>:<offset>:<length>".
  EXPECT_EQ(input->itemName(), "CAN Bus Input 1#123:0:0");
  input->frameId->setValue(qint64{0x18FF00AB});
  input->offset->setValue(qint64{12});
  input->length->setValue(qint64{4});
  input->setPin(3);
  // 0x18FF00AB appears as lower-case 18ff00ab with no prefix or padding, after the pin given to
  // setPin.
  EXPECT_EQ(input->itemName(), "CAN Bus Input 3#18ff00ab:12:4");
  input->length->clearValue();
  // A cleared length still shows as 0, so the name keeps all three colon-separated fields.
  EXPECT_EQ(input->itemName(), "CAN Bus Input 3#18ff00ab:12:0");
  EXPECT_EQ(toString(InType::stSignedBitfieldBigEndian), "SignalType.stSignedBitfieldBigEndian");
  EXPECT_EQ(toString(CanbusSignalInput::TimeoutType::ttUseFault), "TimeoutType.ttUseFault");
  EXPECT_EQ(toString(FrameType::ftExtended), "FrameType.ftExtended");
  deliver();
}

// The golden bytes fix the wire form; any change to field order, encoding or defaults in
// serializeConfig breaks the comparison.
TEST(CanbusSignalInput, GoldenBytes) {
  Fixture f;
  auto input = f.factory.createCanbusInput();
  EXPECT_EQ(input->serializeConfig(),
            hex("1523010000 1801 2001 2800 3000 3800 4000 4800 5000 5800 6001 6800 7000 7800 800100 900100 980100"));

  // Every setting is moved off its default, so a field that the writer skipped or swapped would
  // change the bytes compared below.
  input->frameId->setValue(qint64{0x18FF0005});
  input->frameType->setValue(qint64{1});
  input->signalType->setValue(qint64{5});
  input->offset->setValue(qint64{3});
  input->length->setValue(qint64{2});
  input->defaultValue->setValue(qint64{-1});
  input->faultValue->setValue(qint64{7});
  input->timeout->setValue(qint64{500});
  input->timeoutType->setValue(qint64{2});
  input->saturate->setValue(true);
  input->interpolation->setValue(true);
  input->interpolationInA->setValue(qint64{-100});
  input->interpolationInB->setValue(qint64{100});
  input->interpolationOutA->setValue(qint64{0});
  input->interpolationOutB->setValue(qint64{1000});
  input->faultMinValue->setValue(qint64{-5});
  input->faultMaxValue->setValue(qint64{5});
  const QByteArray bytes = input->serializeConfig();
  EXPECT_EQ(bytes, hex("150500ff18 1800 2002 2802 3003 389cffffffffffffffff01 4064 4801 50ffffffffffffffffff01 "
                       "58f403 6002 6800 70e807 7809 80010a 900101 980107"));

  auto read = f.factory.createCanbusInput();
  // Reading into a second input and writing again must reproduce the bytes exactly, so
  // deserializeConfig must restore every field that serializeConfig writes.
  read->deserializeConfig(bytes);
  EXPECT_EQ(read->serializeConfig(), bytes);
  EXPECT_EQ(read->signalType->intValue(), 5);
  EXPECT_EQ(read->timeoutType->intValue(), 2);
  deliver();
}

// For each of the ten input signal types, the parsed message must carry the enum at the same
// position in expected, and setValues must turn it back into the same index.
TEST(CanbusSignalInput, EverySignalTypeMapsBothWays) {
  Fixture f;
  const config::CanbusInputConfiguration::InputType expected[] = {
      config::CanbusInputConfiguration::UnsignedLittleEndian, config::CanbusInputConfiguration::SignedLittleEndian,
      config::CanbusInputConfiguration::BitField,             config::CanbusInputConfiguration::SignedBitField,
      config::CanbusInputConfiguration::UnsignedBigEndian,    config::CanbusInputConfiguration::SignedBigEndian,
      config::CanbusInputConfiguration::BitFieldBigEndian,    config::CanbusInputConfiguration::SignedBitFieldBigEndian,
      config::CanbusInputConfiguration::FloatLittleEndian,    config::CanbusInputConfiguration::FloatBigEndian,
  };
  for (int index = 0; index < 10; ++index) {
    auto input = f.factory.createCanbusInput();
    input->signalType->setValue(qint64{index});
    config::CanbusInputConfiguration message;
    ASSERT_TRUE(message.ParseFromString(input->serializeConfig().toStdString()));
    EXPECT_EQ(message.type(), expected[index]) << index;
    auto read = f.factory.createCanbusInput();
    // -7 is not a valid index, so the final check passes only if setValues actually overwrites
    // signalType.
    read->signalType->setValue(qint64{-7});
    read->setValues(message);
    EXPECT_EQ(read->signalType->intValue(), index);
  }
  deliver();
}

// An empty buffer is a message with no fields set, so each parameter takes the message default
// rather than the input's own default. Frame type becomes index 1, signal type index 4, and frame
// ID 0 instead of the 0x123 of a new input.
TEST(CanbusSignalInput, AbsentFieldsReadAsMessageDefaults) {
  Fixture f;
  auto input = f.factory.createCanbusInput();
  input->deserializeConfig({});
  EXPECT_EQ(input->frameType->intValue(), 1);    // Extended
  EXPECT_EQ(input->signalType->intValue(), 4);   // Unsigned big endian
  EXPECT_EQ(input->timeoutType->intValue(), 0);  // Keep old value
  EXPECT_EQ(input->frameId->intValue(), 0);
  // Unset settings count as 0, an unset timeout mode as "Default value".
  auto unset = f.factory.createCanbusInput();
  // Clearing every node, including the root and its groups, leaves the writer nothing but its
  // fallbacks.
  unset->deviceParameter()->forEachNode([](DeviceParameter& n) { n.clearValue(); });
  config::CanbusInputConfiguration message;
  ASSERT_TRUE(message.ParseFromString(unset->serializeConfig().toStdString()));
  EXPECT_EQ(message.timeoutmode(), config::CanbusInputConfiguration::UseDefault);
  EXPECT_EQ(message.messageid(), 0u);
  EXPECT_EQ(message.messageidtype(), config::CanbusInputConfiguration::Standard);
  // With its parameters cleared, faultinputid is left out of the message rather than written.
  EXPECT_FALSE(message.has_faultinputid());
  // Bytes that do not parse as a message make deserializeConfig throw DeviceConfigError.
  EXPECT_THROW(input->deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  deliver();
}

// Identifiers that do not fit their frame type, and numbers that do not fit their
// field, fail the write instead of being cut down.
TEST(CanSignalDevices, SettingsThatCannotBeSentFailTheWrite) {
  Fixture f;
  struct Case {
    qint64 frameId;
    qint64 frameType;
    bool fits;
  };
  // 0x7FF and 0x1FFFFFFF are the largest standard and extended IDs and pass. One above each fails,
  // as do the editor maximum 0x3FFFFFFF and a negative ID.
  for (const Case& c : {Case{0x7FF, 0, true}, Case{0x800, 0, false}, Case{0x1FFFFFFF, 1, true},
                        Case{0x20000000, 1, false}, Case{0x3FFFFFFF, 1, false}, Case{-1, 0, false}}) {
    auto input = f.factory.createCanbusInput();
    auto output = f.factory.createCanbusOutput();
    // Both devices are driven only through their trees by node name, so the same limits must hold
    // for inputs and outputs alike.
    for (IODevice* d : {static_cast<IODevice*>(input.get()), static_cast<IODevice*>(output.get())}) {
      auto* root = d->deviceParameter();
      root->findFirstDeviceParameter([](DeviceParameter& n) { return n.name() == "Frame ID"; })->setValue(c.frameId);
      root->findFirstDeviceParameter([](DeviceParameter& n) { return n.name() == "Frame Type"; })
          ->setValue(c.frameType);
      if (c.fits) {
        EXPECT_NO_THROW(d->serializeConfig()) << c.frameId;
      } else {
        EXPECT_THROW(d->serializeConfig(), DeviceConfigError) << c.frameId;
      }
    }
  }
  auto input = f.factory.createCanbusInput();
  try {
    input->frameId->setValue(qint64{0x800});
    input->serializeConfig();
    ADD_FAILURE();
  } catch (const DeviceConfigError& e) {
    // The message names the device type, its quoted item name, the ID in hex, and the
    // standard-frame limit.
    EXPECT_STREQ(e.what(), "CAN Bus Input \"CAN Bus Input 1#800:0:0\": the frame ID 0x800 does not fit a standard "
                           "frame (at most 0x7FF)");
  }
  // Once the ID is in range, each following setting is made invalid on its own and reset before
  // the next check. This ensures each throw comes from that one setting: a negative offset, input
  // signal type 10 past the ten types, timeout mode 3 past the three modes, and output signal type
  // 8 past its eight types.
  input->frameId->setValue(qint64{0x10});
  input->offset->setValue(qint64{-1});
  EXPECT_THROW(input->serializeConfig(), DeviceConfigError);
  input->offset->setValue(qint64{0});
  input->signalType->setValue(qint64{10});
  EXPECT_THROW(input->serializeConfig(), DeviceConfigError);
  input->signalType->setValue(qint64{0});
  input->timeoutType->setValue(qint64{3});
  EXPECT_THROW(input->serializeConfig(), DeviceConfigError);
  auto output = f.factory.createCanbusOutput();
  output->signalType->setValue(qint64{8});
  EXPECT_THROW(output->serializeConfig(), DeviceConfigError);
  deliver();
}

// setPin stores the network in the canId parameter. The frame record is read after deliver(), once
// posted events have run, and must then carry network 2.
TEST(CanbusSignalInput, PinIsTheNetworkAndMovesTheRecord) {
  Fixture f;
  auto* input = f.model.addDevice(f.factory.createCanbusInput());
  input->setPin(2);
  EXPECT_EQ(input->getPin(), 2);
  deliver();
  EXPECT_EQ(f.factory.inputFrames->record(input)->canNetwork, 2);
  // With the network parameter cleared, getPin reports 0.
  input->canId->clearValue();
  EXPECT_EQ(input->getPin(), 0);
  deliver();
}

// One decode per row: signal type, offset, length, hex input bytes and the expected qint64.
struct DecodeCase {
  const char* name;
  InType type;
  qint64 offset;
  qint64 length;
  const char* data;
  qint64 expected;
};

// Whole-byte types count offset and length in bytes and bitfields count them in bits. Floats
// ignore length and read four bytes at the byte offset, giving 0 when fewer than four remain.
TEST(CanbusSignalDecode, Readers) {
  // 64 bytes with only the top bit of the last byte set, used to check reads at the far end of a
  // payload of that size.
  const QByteArray fd64 = QByteArray(63, '\0') + QByteArray(1, '\x80');
  // Worked bitfield rows on 0xb4, binary 10110100. Little endian counts from the least significant
  // bit, so bits 0..2 are 100, giving 4, or -4 when signed. Big endian counts from the most
  // significant bit, so the first three bits are 101, giving 5, or -3 when signed. A start past
  // the end or below zero is expected to read the last or first bit, while whole-byte reads past
  // the end give 0.
  const DecodeCase cases[] = {
      {"unsigned LE", InType::stUnsignedLittleEndian, 0, 2, "3412", 0x1234},
      {"unsigned BE", InType::stUnsignedBigEndian, 0, 2, "3412", 0x3412},
      {"signed LE", InType::stSignedLittleEndian, 0, 2, "feff", -2},
      {"signed BE", InType::stSignedBigEndian, 0, 2, "feff", -257},
      {"signed LE one byte", InType::stSignedLittleEndian, 1, 1, "0080", -128},
      {"signed LE positive", InType::stSignedLittleEndian, 0, 2, "ff7f", 0x7FFF},
      {"unsigned at offset", InType::stUnsignedLittleEndian, 6, 2, "0000000000003412", 0x1234},
      {"length clamped to the data", InType::stUnsignedBigEndian, 1, 8, "00aabb", 0xAABB},
      {"offset past the end", InType::stUnsignedLittleEndian, 5, 1, "3412", 0},
      {"zero length", InType::stUnsignedLittleEndian, 0, 0, "3412", 0},
      {"eight bytes LE", InType::stUnsignedLittleEndian, 0, 8, "ffffffffffffffff", -1},
      {"eight bytes signed BE", InType::stSignedBigEndian, 0, 8, "8000000000000000",
       std::numeric_limits<qint64>::min()},
      {"ninth byte on ignored LE", InType::stUnsignedLittleEndian, 0, 10, "01000000000000000203", 1},
      {"ninth byte on shifts BE", InType::stUnsignedBigEndian, 0, 9, "010000000000000002", 2},
      {"empty data", InType::stSignedBigEndian, 0, 2, "", 0},
      {"bitfield LE", InType::stBitfieldLittleEndian, 0, 3, "b4", 4},
      {"bitfield BE", InType::stBitFieldBigEndian, 0, 3, "b4", 5},
      {"signed bitfield LE", InType::stSignedBitfieldLittleEndian, 0, 3, "b4", -4},
      {"signed bitfield BE", InType::stSignedBitfieldBigEndian, 0, 3, "b4", -3},
      {"signed bitfield positive", InType::stSignedBitfieldLittleEndian, 1, 3, "b4", 2},
      {"signed bitfield 16 bits", InType::stSignedBitfieldLittleEndian, 0, 16, "feff", -2},
      {"bitfield across bytes LE", InType::stBitfieldLittleEndian, 6, 4, "00ff", 12},
      {"bitfield across bytes BE", InType::stBitFieldBigEndian, 6, 4, "00ff", 3},
      {"bitfield start past the end LE", InType::stBitfieldLittleEndian, 100, 4, "80", 1},
      {"bitfield start past the end BE", InType::stBitFieldBigEndian, 100, 4, "01", 1},
      {"bitfield negative start", InType::stBitfieldLittleEndian, -5, 1, "01", 1},
      {"bitfield length 0 reads one bit", InType::stBitfieldLittleEndian, 0, 0, "ff", 1},
      {"bitfield length capped at 32", InType::stBitfieldLittleEndian, 0, 40, "ffffffffff", 0xFFFFFFFF},
      {"signed bitfield 32 bits", InType::stSignedBitfieldBigEndian, 0, 32, "ffffffff", -1},
      {"float LE", InType::stFloatLittleEndian, 0, 0, "0000c03f", 1},
      {"float LE negative", InType::stFloatLittleEndian, 0, 0, "cdcc2cc0", -2},
      {"float BE at offset", InType::stFloatBigEndian, 2, 0, "00003fc00000", 1},
      {"float short data", InType::stFloatLittleEndian, 1, 0, "0000c03f", 0},
      {"float empty", InType::stFloatBigEndian, 0, 0, "", 0},
  };
  // Little-endian reads keep only the first eight bytes, so a tenth-byte 03 is ignored. Big-endian
  // reads shift earlier bytes out, so nine bytes ending in 02 give 2. An all-ones eight-byte read
  // wraps to -1. A bitfield of length 0 reads one bit, and lengths above 32 are capped at 32.
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCanSignal(c.type, c.offset, c.length, QByteArray::fromHex(c.data)), c.expected) << c.name;
  }
  // Bit 511 is the top bit of byte 63 in little-endian order and bit 504 is the same bit in
  // big-endian order, so both reads give 1; the 8-bit read starting at 511 has only that bit left.
  EXPECT_EQ(decodeCanSignal(InType::stBitfieldLittleEndian, 511, 8, fd64), 1);
  EXPECT_EQ(decodeCanSignal(InType::stBitFieldBigEndian, 504, 1, fd64), 1);
  EXPECT_EQ(decodeCanSignal(InType::stUnsignedBigEndian, 62, 2, fd64), 0x80);
}

TEST(CanbusSignalDecode, FloatsWithoutIntegerValueFail) {
  // Each pattern must throw CanSignalDecodeError instead of producing a number.
  for (const char* data : {"0000c07f", "0000807f", "000080ff", "ffffff7f", "0000005f"}) {
    EXPECT_THROW(decodeCanSignal(InType::stFloatLittleEndian, 0, 4, QByteArray::fromHex(data)), CanSignalDecodeError)
        << data;
  }
  // Just below 2^63 still converts.
  EXPECT_EQ(decodeCanSignal(InType::stFloatLittleEndian, 0, 4, QByteArray::fromHex("ffffff5e")), 9223371487098961920LL);
}

TEST(CanbusSignalDecode, DecodeRawAndInterpolateUseTheInputsSettings) {
  Fixture f;
  auto input = f.factory.createCanbusInput();
  // The view reads the input's parameters at each call, so settings changed after it is built
  // still take effect.
  const CanbusSignalInputToCustomInput view(*input);
  input->length->setValue(qint64{2});
  // 34 12 with length 2 decodes as little endian to 0x1234. Index 3 is the signed bitfield, so
  // 0xb4 over three bits gives -4, as in the Readers rows.
  EXPECT_EQ(view.decodeRaw(QByteArray::fromHex("3412")), 0x1234);
  input->signalType->setValue(qint64{3});
  input->length->setValue(qint64{3});
  EXPECT_EQ(view.decodeRaw(QByteArray::fromHex("b4")), -4);

  input->interpolationInA->setValue(qint64{0});
  input->interpolationInB->setValue(qint64{100});
  input->interpolationOutA->setValue(qint64{0});
  input->interpolationOutB->setValue(qint64{1000});
  struct Point {
    qint64 raw;
    qint64 value;
  };
  // Mapping 0..100 onto 0..1000 scales by 10 without clamping: 150 gives 1500 and -1 gives -10,
  // while the largest qint64 stays at the largest value rather than overflowing.
  for (const Point p : {Point{50, 500}, Point{150, 1500}, Point{-1, -10}, Point{0, 0}, Point{100, 1000},
                        Point{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}}) {
    EXPECT_EQ(view.interpolate(p.raw), p.value) << p.raw;
  }
  // A falling input range with a rising output range; the 0.25 below is (5 - 10) / (-10 - 10).
  input->interpolationInA->setValue(qint64{10});
  input->interpolationInB->setValue(qint64{-10});
  input->interpolationOutA->setValue(qint64{-3});
  input->interpolationOutB->setValue(qint64{3});
  EXPECT_EQ(view.interpolate(5), -1);  // -3 + 6 * 0.25 = -1.5, truncated toward zero
  input->interpolationInA->setValue(qint64{5});
  input->interpolationInB->setValue(qint64{5});
  // Equal input end points give no slope, and every raw value then maps to Interpolation Out 2,
  // here 3.
  for (qint64 raw : {qint64{-100}, qint64{5}, qint64{1000}}) EXPECT_EQ(view.interpolate(raw), 3);
  deliver();
}

// Outputs have no fault, timeout, saturation or allowed-range settings, and their item name shows
// only pin and frame ID.
TEST(CanbusOutput, TreeNameAndGoldenBytes) {
  Fixture f;
  auto output = f.factory.createCanbusOutput();
  QStringList names;
  output->deviceParameter()->forEachNode([&](DeviceParameter& n) { names << n.name(); });
  EXPECT_EQ(names, (QStringList{"CAN Signal", "Signal Parameters", "Can network", "Frame ID", "Frame Type",
                                "Signal Type", "Offset", "Length", "Default Value", "Interpolation",
                                "Interpolation In 1", "Interpolation In 2", "Interpolation Out 1",
                                "Interpolation Out 2"}));
  EXPECT_EQ(output->signalType->parameterValues(), CanbusOutput::signalTypeTexts());
  EXPECT_EQ(output->signalType->parameterValues().size(), 8);
  EXPECT_EQ(output->outputType(), 2);
  EXPECT_EQ(output->deviceTypeName(), "CAN Signal");
  EXPECT_EQ(output->itemName(), "CAN Signal 1#123");
  // A cleared frame ID shows as 0; it is set back to 0x123 so the golden bytes match those of a
  // new output.
  output->frameId->clearValue();
  EXPECT_EQ(output->itemName(), "CAN Signal 1#0");
  output->frameId->setValue(qint64{0x123});
  EXPECT_EQ(output->serializeConfig(), hex("1523010000 1801 2001 2800 3000 3800 4000 5000 5800 6000"));

  output->interpolation->setValue(true);
  output->interpolationInB->setValue(qint64{100});
  output->interpolationOutB->setValue(qint64{1000});
  output->signalType->setValue(qint64{4});
  output->defaultValue->setValue(qint64{-2});
  output->offset->setValue(qint64{1});
  output->length->setValue(qint64{2});
  const QByteArray bytes = output->serializeConfig();
  EXPECT_EQ(bytes, hex("1523010000 1801 2002 2802 3001 3800 40e807 50feffffffffffffffff01 5800 6064"));

  auto read = f.factory.createCanbusOutput();
  read->deserializeConfig(bytes);
  // The interpolation flag reads back as false while its end points survive, so the bytes match
  // again only after the flag is set by hand.
  EXPECT_EQ(read->interpolation->flagValue(), false);
  EXPECT_EQ(read->interpolationInB->intValue(), 100);
  EXPECT_EQ(read->interpolationOutB->intValue(), 1000);
  read->interpolation->setValue(true);
  EXPECT_EQ(read->serializeConfig(), bytes);
  EXPECT_EQ(toString(OutType::stFloatBigEndian), "SignalType.stFloatBigEndian");
  deliver();
}

TEST(CanbusOutput, SignalTypesAndAbsentFields) {
  Fixture f;
  using M = config::CanbusOutputConfiguration;
  // Output indexes 0..4 map to a message type, while 5..7 have no counterpart and leave the type
  // field unset.
  const struct {
    int index;
    std::optional<M::OutputType> written;
  } table[] = {{0, M::UnsignedLittleEndian}, {1, M::SignedLittleEndian}, {2, M::BitField},
               {3, M::UnsignedBigEndian},    {4, M::SignedBigEndian},    {5, std::nullopt},
               {6, std::nullopt},            {7, std::nullopt}};
  for (const auto& row : table) {
    auto output = f.factory.createCanbusOutput();
    output->signalType->setValue(qint64{row.index});
    M message;
    ASSERT_TRUE(message.ParseFromString(output->serializeConfig().toStdString()));
    EXPECT_EQ(message.has_type(), row.written.has_value()) << row.index;
    auto read = f.factory.createCanbusOutput();
    read->deserializeConfig(output->serializeConfig());
    // The three types without counterpart read back as "Unsigned big endian".
    EXPECT_EQ(read->signalType->intValue(), row.written ? row.index : 3) << row.index;
  }
  // Counter types, which no output index stands for, read back as index 0.
  for (auto counter : {M::CounterField, M::BitCounterField}) {
    M message;
    message.set_type(counter);
    auto output = f.factory.createCanbusOutput();
    output->deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    EXPECT_EQ(output->signalType->intValue(), 0);
  }
  // Without bytes, frame type is again index 1, and the output signal type is index 3, the output
  // list's position for unsigned big endian.
  auto empty = f.factory.createCanbusOutput();
  empty->deserializeConfig({});
  EXPECT_EQ(empty->frameType->intValue(), 1);
  EXPECT_EQ(empty->signalType->intValue(), 3);
  EXPECT_THROW(empty->deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  deliver();
}

}  // namespace
}  // namespace oskro
