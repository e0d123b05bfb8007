/*
 * Groups the CAN inputs and outputs of an IODeviceModel by network, frame identifier and frame
 * type, and formats the live value an input shows from the latest received frames. Inputs are made
 * through a CanbusFactory and then set field by field. Groups are read back as key text followed
 * by member names. Values are formatted from the streaming state's table of latest frames, which
 * successive applyFrame calls build.
 */
#include "features/can_dump/domain/can_rx_groups.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_signal_input.h"

using namespace oskro;

namespace {

// A missing frameId clears the field instead of setting it, which puts the input under frame 0 in
// its group key; type becomes the third part of that key.
CanbusSignalInput* input(IODeviceModel& model, CanbusFactory& factory, const char* name, qint64 network,
                         std::optional<qint64> frameId, qint64 type) {
  auto* in = model.addDevice(factory.createCanbusInput());
  in->setItemName(name);
  in->canId->setValue(network);
  if (frameId) in->frameId->setValue(*frameId);
  else in->frameId->clearValue();
  in->frameType->setValue(type);
  return in;
}

}  // namespace

// Keys print as network:frame id:frame type with the id in decimal, so 0x123 shows as 291. Groups
// sort by key, so the unset frame id comes first as 0. Members within a group sort by name, and
// frame type 1 puts "ext" in a group of its own. The output is grouped apart from the inputs,
// under the key its factory defaults give.
TEST(CanRxGroups, KeysAndSortedGroups) {
  IODeviceModel model;
  CanbusFactory factory(model);
  input(model, factory, "zeta", 1, 0x123, 0);
  input(model, factory, "alpha", 1, 0x123, 0);
  input(model, factory, "ext", 1, 0x123, 1);
  input(model, factory, "second bus", 2, 0x10, 0);
  input(model, factory, "unset", 1, std::nullopt, 0);
  auto* out = model.addDevice(factory.createCanbusOutput());
  (void)out;
  const auto groups = groupCanInputs(model);
  QStringList lines;
  for (const auto& g : groups) {
    QStringList names;
    for (auto* m : g.members) names << m->itemName();
    lines << g.key.text() + " " + names.join(",");
  }
  EXPECT_EQ(lines, (QStringList{"1:0:0 unset", "1:291:0 alpha,zeta", "1:291:1 ext", "2:16:0 second bus"}));
  EXPECT_EQ(groupCanOutputs(model).size(), 1u);
  EXPECT_EQ(groupCanOutputs(model)[0].key.text(), "1:291:0");
  EXPECT_EQ(formatFrameId(291), "0x123");
  // Delivers the events posted during the test before the model and factory are destroyed.
  QCoreApplication::sendPostedEvents();
}

// The input reads byte 0 as unsigned and maps 0..100 onto 0..200, so 0x2A = 42 shows as 84. Only a
// frame with the input's network and frame id counts, and the frame type is ignored.
TEST(CanRxGroups, LiveValueFromTheLatestFrameOfTheIdentifier) {
  IODeviceModel model;
  CanbusFactory factory(model);
  auto* in = input(model, factory, "speed", 1, 0x123, 0);
  in->offset->setValue(qint64{0});
  in->length->setValue(qint64{1});
  in->signalType->setValue(qint64{0});  // unsigned little endian, in bytes
  in->interpolationInA->setValue(qint64{0});
  in->interpolationInB->setValue(qint64{100});
  in->interpolationOutA->setValue(qint64{0});
  in->interpolationOutB->setValue(qint64{200});
  EXPECT_EQ(formatInputValue(CandumpIdle{}, *in), "-");
  CandumpStreaming s;
  EXPECT_EQ(formatInputValue(s, *in), "-");  // not seen
  const CanPayload data(QByteArray::fromHex("2A00"));
  // Each applyFrame call returns the updated rows and order; the next call takes them in, and the
  // state must be given the rows before formatting.
  auto table = applyFrame(s.latestByMsgId, s.order, 5, 0x123, false, 2, 1.0, data);
  s.latestByMsgId = table.rows;
  EXPECT_EQ(formatInputValue(s, *in), "-");  // the identifier on another bus is another frame
  table = applyFrame(table.rows, table.order, 1, 0x123, true, 2, 1.0, data);  // any frame type
  // This later 0x64 frame on network 5 must leave the value from network 1 unchanged.
  table = applyFrame(table.rows, table.order, 5, 0x123, false, 2, 2.0, CanPayload(QByteArray::fromHex("6400")));
  s.latestByMsgId = table.rows;
  EXPECT_EQ(formatInputValue(s, *in), "84");  // 0x2A through 0..100 -> 0..200, from bus 1 only
  in->frameId->clearValue();
  EXPECT_EQ(formatInputValue(s, *in), "-");
  QCoreApplication::sendPostedEvents();
}
