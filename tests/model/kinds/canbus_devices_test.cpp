/*
 * Exercises the CAN bus device kinds: the CanbusNetwork parameter tree and its config bytes, the
 * CanbusRouter that stores network ids but holds device references resolved through an
 * IODeviceModel, and the CanbusFactory with its input and output frame tables. The tables keep one
 * record per registered signal device and update those records from queued change notifications,
 * so a record only changes once deliver() has run. Frame summaries, by contrast, must already
 * reflect edits made before delivery. Tests that build devices with a factory call deliver() while
 * the factory still exists, so pending notifications reach live tables.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "config_canbus.pb.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"

namespace oskro {
namespace {

// Spaces only group the bytes for reading; removing them first gives fromHex one continuous
// string, so "0a ff ff" becomes three bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Delivers the queued change notifications.
void deliver() { QCoreApplication::sendPostedEvents(); }

// One line per node, pre-order: indentation, name, kind, value and the display
// hints that differ from the defaults.
QStringList describe(DeviceParameter& root) {
  QStringList lines;
  // A std::function is used so the lambda can call itself by name for each child; a plain auto
  // lambda cannot refer to itself inside its own body.
  std::function<void(DeviceParameter&, int)> walk = [&](DeviceParameter& n, int depth) {
    // Each level of depth adds two spaces, so a child of the root starts with two spaces and a
    // grandchild with four, as in the expected lists.
    QString line = QString(depth * 2, QLatin1Char(' ')) + n.name() + QLatin1Char(' ') + toString(n.parameterType());
    if (n.hasValue()) line += QLatin1Char('=') + valueToString(n.value());
    if (n.isPin()) line += QStringLiteral(" pin");
    // The range is printed only when either bound differs from the unbounded limits, so a plain
    // int node adds nothing to its line.
    if (n.intMinValue() != kParameterIntMin || n.intMaxValue() != kParameterIntMax)
      line += QStringLiteral(" int %1..%2").arg(n.intMinValue()).arg(n.intMaxValue());
    if (n.intBase() != 10) line += QStringLiteral(" base %1").arg(n.intBase());
    if (!n.parameterPrefix().isEmpty()) line += QStringLiteral(" <") + n.parameterPrefix() + QLatin1Char('>');
    if (!n.parameterValues().isEmpty()) line += QStringLiteral(" {") + n.parameterValues().join('|') + QLatin1Char('}');
    lines << line;
    // Children are walked after their parent and in their stored order, which gives the pre-order
    // listing.
    for (const auto& c : n.children()) walk(*c, depth + 1);
  };
  walk(root, 0);
  return lines;
}

// The item name follows the pin: "CAN 1" for the default CAN ID, then "CAN 3" after setPin(3).
// Clearing the CAN ID shows the two readers differ on an empty value: getPin reports 0, while
// canbusNetworkId reports no id at all.
TEST(CanbusNetwork, TreeNameAndDefaults) {
  CanbusNetwork network;
  EXPECT_EQ(describe(*network.deviceParameter()), (QStringList{
                                                      "Canbus network nothing",
                                                      "  CAN ID int=1 pin",
                                                      "  Termination bool=false",
                                                      "  Baudrate int=500 <kbps> {100|125|500|1000}",
                                                      "  Enable CAN-FD bool=false",
                                                      "  FD Baudrate int=1000",
                                                  }));
  EXPECT_EQ(network.deviceType(), DeviceType::canbusNetwork);
  EXPECT_EQ(network.deviceTypeName(), "Canbus Network");
  EXPECT_EQ(network.itemName(), "CAN 1");
  EXPECT_EQ(network.getDataloggerId(), -1);
  network.setPin(3);
  EXPECT_EQ(network.itemName(), "CAN 3");
  EXPECT_EQ(network.canbusNetworkId(), 3);
  network.canbusId->clearValue();
  EXPECT_EQ(network.getPin(), 0);
  EXPECT_EQ(network.canbusNetworkId(), std::nullopt);
  deliver();
}

// The tree holds kilobits per second while the bytes hold bits per second, so setting 125 and 2000
// here writes 125000 and 2000000.
TEST(CanbusNetwork, GoldenBytesAndReadBack) {
  CanbusNetwork network;
  // canbusId 1, baudrate 500000, termination off, FD off, fdBaudrate 1000000.
  EXPECT_EQ(network.serializeConfig(), hex("0801 10a0c21e 5800 7000 78c0843d"));

  network.setPin(2);
  network.termination->setValue(true);
  network.baudrate->setValue(qint64{125});
  network.enableFD->setValue(true);
  network.fdBaudrate->setValue(qint64{2000});
  EXPECT_EQ(network.serializeConfig(), hex("0802 10c8d007 5801 7001 7880897a"));

  CanbusNetwork read;
  // The copy is checked by writing it again, so any field lost while reading would change the
  // bytes.
  read.deserializeConfig(network.serializeConfig());
  EXPECT_EQ(read.serializeConfig(), network.serializeConfig());
  deliver();
}

// Each case traces stored bit/s to the kilobit value and back: 500500 reads as 500 and writes as
// 500000, losing the extra 500 bit/s, and 800000 reads as 800 although 800 is not among the listed
// choices.
TEST(CanbusNetwork, BaudrateHoldsKilobitsAlsoOutsideTheList) {
  struct Case {
    qint64 storedBitsPerSecond;
    qint64 kbps;
    qint64 written;
  };
  for (const Case& c : {Case{500500, 500, 500000}, Case{800000, 800, 800000}, Case{125000, 125, 125000}}) {
    config::Canbus message;
    message.set_baudrate(static_cast<int>(c.storedBitsPerSecond));
    CanbusNetwork network;
    network.deserializeConfig(QByteArray::fromStdString(message.SerializeAsString()));
    EXPECT_EQ(network.baudrate->intValue(), c.kbps) << c.storedBitsPerSecond;
    config::Canbus written;
    ASSERT_TRUE(written.ParseFromString(network.serializeConfig().toStdString()));
    EXPECT_EQ(written.baudrate(), c.written);
  }
  // Fields absent from the message read as 0 and false.
  CanbusNetwork empty;
  // An empty message leaves every field absent, and absent fields overwrite the tree defaults (CAN
  // ID 1, 500 kbps) with 0 and false instead of keeping them.
  empty.deserializeConfig({});
  EXPECT_EQ(empty.getPin(), 0);
  EXPECT_EQ(empty.baudrate->intValue(), 0);
  EXPECT_EQ(empty.fdBaudrate->intValue(), 0);
  EXPECT_EQ(empty.termination->flagValue(), false);
  deliver();
}

// Both directions report through DeviceConfigError: unparsable bytes on read, and on write a
// kilobit value whose bit rate does not fit. The largest qint64 is rejected too, a value where
// multiplying by 1000 would overflow qint64 itself.
TEST(CanbusNetwork, FailuresAreReported) {
  CanbusNetwork network;
  EXPECT_THROW(network.deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  network.baudrate->setValue(qint64{3000000});  // 3e9 bit/s does not fit the field
  EXPECT_THROW(network.serializeConfig(), DeviceConfigError);
  network.baudrate->setValue(qint64{9223372036854775807LL});
  EXPECT_THROW(network.serializeConfig(), DeviceConfigError);
  deliver();
}

// Two networks share CAN ID 2 (first and twin) and a third has ID 3, so resolving id 2 must choose
// between two candidates.
TEST(CanbusRouter, ReferencesResolveToTheFirstNetworkOfThatId) {
  IODeviceModel model;
  CanbusFactory factory(model);
  auto* first = model.addDevice(factory.createCanbusNetwork());
  first->setPin(2);
  auto* twin = model.addDevice(factory.createCanbusNetwork());
  twin->setPin(2);
  auto* third = model.addDevice(factory.createCanbusNetwork());
  third->setPin(3);

  auto router = factory.createCanbusRouter();
  // The router keeps the factory's model, which is where stored ids are looked up as networks.
  EXPECT_EQ(&router->model, &model);
  EXPECT_EQ(router->deviceType(), DeviceType::canbusRouter);
  EXPECT_EQ(router->deviceTypeName(), "Canbus Router");
  EXPECT_EQ(router->itemName(), "");
  EXPECT_EQ(router->getPin(), 0);
  EXPECT_EQ(router->getDataloggerId(), -1);
  // A router with no source or destination writes id 0 for both.
  EXPECT_EQ(router->serializeConfig(), hex("0800 1000"));

  // Id 2 matches first and twin; the one added to the model first is chosen, and writing gives
  // back the same ids.
  router->deserializeConfig(hex("0802 1003"));
  EXPECT_EQ(router->canbusSourceId->deviceValue(), first);
  EXPECT_EQ(router->canbusDestinationId->deviceValue(), third);
  EXPECT_EQ(router->serializeConfig(), hex("0802 1003"));

  // A stored id that names no network reads as an empty reference and writes 0.
  router->deserializeConfig(hex("0807 1003"));
  EXPECT_EQ(router->canbusSourceId->deviceValue(), nullptr);
  EXPECT_EQ(router->serializeConfig(), hex("0800 1003"));

  // A network whose CAN ID was cleared is written as 0.
  router->canbusSourceId->setValue(first);
  // The source still points at first, but first now has no CAN ID, so the router writes 0 for it
  // instead of failing.
  static_cast<CanbusNetwork*>(first)->canbusId->clearValue();
  EXPECT_EQ(router->serializeConfig(), hex("0800 1003"));
  // Unparsable bytes are reported with DeviceConfigError by the router as well.
  EXPECT_THROW(router->deserializeConfig(hex("0a ff ff")), DeviceConfigError);
  deliver();
}

// Creating a signal device binds it to the factory's frame table and gives it a default record at
// once, without adding anything to the model.
TEST(CanbusFactory, CreatesDevicesAndRegistersSignalDevicesOnly) {
  IODeviceModel model;
  CanbusFactory factory(model);
  EXPECT_EQ(factory.inputFrames->size(), 0);
  EXPECT_EQ(factory.outputFrames->size(), 0);

  auto input = factory.createCanbusInput();
  auto output = factory.createCanbusOutput();
  EXPECT_EQ(input->frames(), factory.inputFrames.get());
  EXPECT_EQ(output->frames(), factory.outputFrames.get());
  EXPECT_EQ(factory.inputFrames->record(input.get()), CanInputFrameData{});
  EXPECT_EQ(factory.outputFrames->record(output.get()), CanOutputFrameData{});
  // The default input record is network 1, frame id 0x123, standard, which is what a fresh device
  // is compared against above.
  EXPECT_EQ((CanInputFrameData{}), (CanInputFrameData{1, 0x123, CanInputFrameType::standard}));
  // Nothing is added to the model.
  EXPECT_TRUE(model.devices().empty());
  EXPECT_TRUE(factory.createCanbusNetwork()->isDefaultName());
  deliver();
}

TEST(CanFrameTables, SummariesCountPerNetworkAndType) {
  IODeviceModel model;
  CanbusFactory factory(model);
  // The helper sets the network through the pin, then the frame id and type; type 0 is listed as
  // standard and type 1 as extended.
  const auto input = [&](qint64 network, qint64 frameId, qint64 type) {
    auto* in = model.addDevice(factory.createCanbusInput());
    in->setPin(network);
    in->frameId->setValue(frameId);
    in->frameType->setValue(type);
    return in;
  };
  input(1, 0x100, 0);
  input(2, 0x200, 0);
  input(1, 0x300, 1);
  // A second input on network 1 with frame 0x100, so its summary counts 2 rather than 1.
  input(1, 0x100, 0);
  input(1, 0x080, 0);
  deliver();
  const auto& frames = *factory.inputFrames;
  EXPECT_EQ(frames.getStandardFramesData(1), (InputFrameCounts{{0x100, 2}, {0x080, 1}}));
  EXPECT_EQ(frames.getStandardFramesData(2), (InputFrameCounts{{0x200, 1}}));
  EXPECT_EQ(frames.getExtendedFramesData(1), (InputFrameCounts{{0x300, 1}}));
  EXPECT_TRUE(frames.getExtendedFramesData(2).empty());
  EXPECT_TRUE(frames.getStandardFramesData(4).empty());

  for (int i = 0; i < 3; ++i) {
    auto* out = model.addDevice(factory.createCanbusOutput());
    // Two outputs share frame 0x10 and one uses 0x7FF, all on the default network 1; the two
    // sharing 0x10 collapse into a single summary with count 2.
    out->frameId->setValue(qint64{i == 2 ? 0x7FF : 0x10});
    out->length->setValue(qint64{16});
  }
  auto* extendedOut = model.addDevice(factory.createCanbusOutput());
  // This output keeps the default frame id 0x123 and appears only in the extended summary of
  // network 1.
  extendedOut->frameType->setValue(qint64{1});
  EXPECT_EQ(factory.outputFrames->getStandardFramesData(1),
            (OutputFrameSummaries{{0x10, FrameSummary{2, 8, 10}}, {0x7FF, FrameSummary{1, 8, 10}}}));
  EXPECT_EQ(factory.outputFrames->getExtendedFramesData(1), (OutputFrameSummaries{{0x123, FrameSummary{1, 8, 10}}}));
  deliver();
}

TEST(CanFrameTables, RecordsFollowTheDeviceOnceNotified) {
  IODeviceModel model;
  CanbusFactory factory(model);
  auto* input = model.addDevice(factory.createCanbusInput());
  auto* output = model.addDevice(factory.createCanbusOutput());
  input->frameId->setValue(qint64{0x456});
  input->setPin(2);
  input->frameType->setValue(qint64{1});
  // For an output the network is set through canId, and the record's network field follows it (3
  // below).
  output->canId->setValue(qint64{3});
  // The records change when the notifications are delivered...
  EXPECT_EQ(factory.inputFrames->record(input)->frameId, 0x123);
  // Before delivery the record still holds the default frame id 0x123 even though the device
  // already holds 0x456.
  deliver();
  EXPECT_EQ(factory.inputFrames->record(input), (CanInputFrameData{2, 0x456, CanInputFrameType::extended}));
  EXPECT_EQ(factory.outputFrames->record(output), (CanOutputFrameData{3, 0x123, CanOutputFrameType::standard}));
  // Frame type names are spelled with the enum name as prefix.
  EXPECT_EQ(toString(CanInputFrameType::extended), "CanInputFrameType.extended");
  EXPECT_EQ(toString(CanOutputFrameType::standard), "CanOutputFrameType.standard");
}

// Summaries read the devices' current settings, so an output moved to pin 2 leaves network 1 and
// shows up on network 2 before any notification is delivered.
TEST(CanFrameTables, SummaryTakenRightAfterAnEditUsesTheNewSettings) {
  IODeviceModel model;
  CanbusFactory factory(model);
  auto* input = model.addDevice(factory.createCanbusInput());
  auto* output = model.addDevice(factory.createCanbusOutput());
  deliver();
  input->frameId->setValue(qint64{0x456});
  output->setPin(2);
  // No notification delivered yet: a write now must still list the frames where the
  // devices are.
  EXPECT_EQ(factory.inputFrames->getStandardFramesData(1), (InputFrameCounts{{0x456, 1}}));
  EXPECT_TRUE(factory.outputFrames->getStandardFramesData(1).empty());
  EXPECT_EQ(factory.outputFrames->getStandardFramesData(2).size(), 1u);
  deliver();
}

TEST(CanFrameTables, RemovedAndUnknownDevicesHaveNoRecord) {
  IODeviceModel model;
  CanbusFactory factory(model);
  // The device is bound to the table but never registered, so neither its own edit nor an explicit
  // updateFrameId creates a record for it.
  CanbusSignalInput stranger(factory.inputFrames.get());  // bound, never registered
  stranger.frameId->setValue(qint64{0x10});
  factory.inputFrames->updateFrameId(&stranger, 0x20);
  deliver();
  EXPECT_FALSE(factory.inputFrames->contains(&stranger));
  EXPECT_TRUE(factory.inputFrames->getStandardFramesData(1).empty());

  auto* input = model.addDevice(factory.createCanbusInput());
  auto* output = model.addDevice(factory.createCanbusOutput());
  auto removedInput = model.removeDevice(input);
  auto removedOutput = model.removeDevice(output);
  // Removing a device from the model drops its records at once, before any notification is
  // delivered.
  EXPECT_FALSE(factory.inputFrames->contains(input));
  EXPECT_FALSE(factory.outputFrames->contains(output));
  // An edit to a removed but still living device is delivered below and must not bring its record
  // back.
  input->frameId->setValue(qint64{0x99});  // still alive in removedInput
  deliver();
  EXPECT_EQ(factory.inputFrames->size(), 0);
  EXPECT_TRUE(factory.outputFrames->getStandardFramesData(1).empty());

  // Registering again replaces the record in place.
  auto again = factory.createCanbusInput();
  again->frameId->setValue(qint64{0x55});
  deliver();
  // The device is already registered on creation and its record holds 0x55 after delivery;
  // registering it again resets the record to the defaults (frame 0x123) and keeps one record, not
  // two.
  factory.inputFrames->addInputFrame(again.get());
  EXPECT_EQ(factory.inputFrames->record(again.get()), CanInputFrameData{});
  EXPECT_EQ(factory.inputFrames->size(), 1);
}

TEST(CanFrameTables, DevicesOutliveTheirFactorySafely) {
  std::unique_ptr<CanbusSignalInput> input;
  {
    IODeviceModel model;
    CanbusFactory factory(model);
    input = factory.createCanbusInput();
    input->frameId->setValue(qint64{0x10});
  }
  // The notification queued by the frame id edit is delivered after the factory and its tables are
  // gone.
  deliver();
  // Once the factory is destroyed the device no longer points at a table, and detach() can still
  // be called on it.
  EXPECT_EQ(input->frames(), nullptr);
  input->detach();
}

}  // namespace
}  // namespace oskro
