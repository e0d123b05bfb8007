// CAN identifiers typed by the user, the networks on the device type's CAN pins, and the
// identifier filter of the CAN tables.

#include <gtest/gtest.h>

#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/domain/can_rx_preview.h"
#include "features/can_dump/domain/can_tx_output_tree.h"
#include "model/controllers/controller_parameters.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"

using namespace oskro;

namespace {

// Builds a connector pin whose I/O types each map to a number; the CAN tests use that number as
// the network channel the pin carries.
ConnectorPin pin(std::map<PinIoType, qint64> types) {
  ConnectorPin p;
  p.ioTypes = std::move(types);
  return p;
}

// The model takes ownership of the new network, so the raw pointer returned stays usable only
// while the model keeps that device; an empty name skips setItemName and leaves the network as it
// was made.
CanbusNetwork* addNetwork(ConfigDeserialize& config, qint64 canId, const QString& name = {}) {
  auto network = std::make_unique<CanbusNetwork>();
  network->setPin(canId);
  if (!name.isEmpty()) network->setItemName(name);
  auto* raw = network.get();
  config.ioDeviceModel().addDevice(std::move(network));
  return raw;
}

}  // namespace

// Bare text is read as hex, so "100" is 0x100, while a leading sign makes it decimal, so "+12" is
// 12. Surrounding spaces are trimmed. A lone "0x", an inner space, a sign after "0x" and
// full-width digits all give no value.
TEST(CanIdText, ReadsHexPrefixedBareHexAndSignedDecimal) {
  const struct {
    const char* text;
    std::optional<qint64> id;
  } cases[] = {
      {"0x1A3", 0x1A3}, {"0X1a3", 0x1A3},   {"1A3", 0x1A3},         {"100", 0x100},
      {"  7ff ", 0x7FF}, {"-5", -5},         {"+12", 12},            {"0x18DAF110", 0x18DAF110},
      {"0x", std::nullopt}, {"12g", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
      {"0xZZ", std::nullopt}, {"1 2", std::nullopt}, {"0x-1", std::nullopt}, {"１２", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCanIdSafe(QString::fromUtf8(c.text)), c.id) << c.text;
}

// Networks come back sorted by channel rather than in the order they were added: network three is
// added first but follows one once a CAN pin for channel 3 appears.
TEST(CanNetworks, OnlyNetworksOnTheDeviceTypesCanPinsAscending) {
  auto config = ConfigDeserialize::empty();
  ConnectorInfo connector;
  connector.pins = {pin({{PinIoType::canHigh, 2}}), pin({{PinIoType::canLow, 1}}), pin({{PinIoType::analogInput, 3}}),
                    pin({{PinIoType::canHigh, 1}})};
  config->deviceType.connectors = {connector};
  auto* three = addNetwork(*config, 3);
  auto* one = addNetwork(*config, 1);
  // A second network on channel 1 is never returned; only the first network added with an id
  // counts.
  addNetwork(*config, 1, "second with the same id");
  (void)three;
  // Channel 2 has no network and 3 sits on an analog pin: only network 1, the first with that id.
  EXPECT_EQ(getCanNetworks(config.get()), std::vector<CanbusNetwork*>{one});

  // A CAN-low pin alone is enough for channel 3; a network does not need both a CAN-high and a
  // CAN-low pin.
  connector.pins.push_back(pin({{PinIoType::canLow, 3}}));
  // The device type holds its own copy of the connector, so the edited local must be assigned
  // again before the change is seen.
  config->deviceType.connectors = {connector};
  EXPECT_EQ(getCanNetworks(config.get()), (std::vector<CanbusNetwork*>{one, three}));
}

// A null configuration and a device type without connectors both yield no networks, even when a
// network exists in the model.
TEST(CanNetworks, NoneWithoutConfigurationOrCanPins) {
  EXPECT_TRUE(getCanNetworks(nullptr).empty());
  auto config = ConfigDeserialize::empty();
  config->deviceType.connectors.clear();
  addNetwork(*config, 0);
  EXPECT_TRUE(getCanNetworks(config.get()).empty());
}

// The id is matched as lowercase hex without leading zeros or "0x". For example, 0x00A reads "a",
// so filter "0" fails, and 0x1F83 reads "1f83", which does not start with "18f". The filter is
// trimmed and compared without regard to case, and a blank filter matches every id.
TEST(FrameIdFilter, PrefixOfLowerCaseHexWithoutLeadingZeros) {
  const struct {
    std::uint32_t id;
    const char* filter;
    bool matches;
  } cases[] = {
      {0x100, "1", true},   {0x1F0, "1", true},     {0x200, "1", false}, {0x18F3, "18F", true},
      {0x1F83, "18F", false}, {0x100, "0x", false}, {0x5, " ", true},    {0x5, "", true},
      {0x00A, "0", false},  {0x18DAF110, " 18daf ", true}, {0xABC, "ABC", true},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesFrameIdFilter(c.id, c.filter), c.matches) << std::hex << c.id << " " << c.filter;
}

// A fresh notifier holds false, so the first setValue(false) and the repeated true emit nothing;
// only the two real flips are counted.
TEST(BoolNotifier, TellsOnlyRealChanges) {
  BoolNotifier flag;
  int told = 0;
  QObject::connect(&flag, &BoolNotifier::changed, [&] { ++told; });
  flag.setValue(false);
  flag.setValue(true);
  flag.setValue(true);
  flag.setValue(false);
  EXPECT_EQ(told, 2);
}

// rxHighlightMask gives one bool per frame byte, true where the input's value lies; the lambda
// renders the mask as '#' and '.' so that masks can be compared as text.
TEST(RxHighlightMask, CoversTheBytesOfTheInputCutToTheFrame) {
  using T = CanbusSignalInput::SignalType;
  auto mask = [](T type, std::optional<qint64> offset, std::optional<qint64> length, int count = 8) {
    QString out;
    for (bool b : rxHighlightMask(type, offset, length, count)) out += b ? '#' : '.';
    return out;
  };
  // Byte-typed inputs take offset and length in bytes, bitfields take them in bits, and float
  // types always cover four bytes. Parts outside 0..count-1 are dropped, so offset -1 with length
  // 2 marks only byte 0 and offset 9 marks nothing, while a missing offset and length still mark
  // byte 0.
  const struct {
    T type;
    std::optional<qint64> offset, length;
    int count;
    const char* want;
  } cases[] = {
      {T::stUnsignedLittleEndian, 2, 2, 8, "..##...."},
      {T::stFloatBigEndian, 6, 1, 8, "......##"},        // four bytes, cut to the frame
      {T::stBitfieldLittleEndian, 12, 8, 8, ".##....."},  // bits 12..19
      {T::stBitFieldBigEndian, 0, 1, 8, "#......."},
      {T::stSignedBitfieldLittleEndian, 2, 12, 8, "..##...."},  // a start byte, spanning 2 bytes
      {T::stUnsignedLittleEndian, -1, 2, 8, "#......."},
      {T::stSignedBigEndian, std::nullopt, std::nullopt, 4, "#..."},
      {T::stUnsignedLittleEndian, 7, 4, 8, ".......#"},
      {T::stUnsignedLittleEndian, 9, 4, 8, "........"},
      {T::stFloatLittleEndian, 0, 8, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask(c.type, c.offset, c.length, c.count), c.want) << int(c.type);
  // Big-endian bitfield bits 7..8 cross from byte 0 into byte 1, which makes two bytes; a float
  // needs four bytes whatever its length, and a byte-typed input uses its length unchanged.
  EXPECT_EQ(rxDataByteSize(T::stBitFieldBigEndian, 7, 2), 2);
  EXPECT_EQ(rxDataByteSize(T::stFloatLittleEndian, 0, 1), 4);
  EXPECT_EQ(rxDataByteSize(T::stUnsignedBigEndian, 0, 3), 3);
}

namespace {

// Controller -> "Outputs" -> Pressure -> {Line, Shift}; "Outputs" -> Lamp; "Inputs" -> Speed.
struct OutputFixture {
  // The root has no parent; addChild returns the new child, and the fixture keeps those pointers
  // to compare them against tree nodes.
  ControllerParameters root{nullptr, "root"};
  ControllerParameters *line, *shift, *lamp, *pressure;
  OutputFixture() {
    auto* outputs = root.addChild("Outputs");
    pressure = outputs->addChild("Pressure");
    line = pressure->addChild("Line");
    shift = pressure->addChild("Shift");
    lamp = outputs->addChild("Lamp");
    root.addChild("Inputs")->addChild("Speed");
  }
};

}  // namespace

// The tree is built only from what lies below "Outputs"; "Inputs" never appears, so the top node
// holds Pressure and Lamp, and child paths join names with " / ".
TEST(TxOutputTree, ControllersOutputsWithPathsAndExpansion) {
  OutputFixture f;
  auto top = controllerOutputNode("", &f.root);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->label, "Controller");
  // The top node has no path of its own; paths start at the first level below Outputs.
  EXPECT_FALSE(top->path);
  ASSERT_EQ(top->children.size(), 2u);
  const OutputTreeNode& pressure = top->children[0];
  EXPECT_EQ(pressure.path, QString("Pressure"));
  EXPECT_FALSE(pressure.isLeaf());
  EXPECT_EQ(pressure.children[1].path, QString("Pressure / Shift"));
  EXPECT_EQ(pressure.children[1].parameter, f.shift);
  EXPECT_TRUE(top->children[1].isLeaf());

  // No binding: everything open. A binding two levels down opens only the way to it.
  EXPECT_TRUE(shouldExpand(*top, std::nullopt));
  EXPECT_TRUE(shouldExpand(pressure, std::nullopt));
  const std::optional<QString> bound = QString("Pressure / Line");
  EXPECT_TRUE(shouldExpand(*top, bound));
  EXPECT_TRUE(shouldExpand(pressure, bound));
  EXPECT_TRUE(isSelectedLeaf(pressure.children[0], bound));
  EXPECT_FALSE(isSelectedLeaf(pressure.children[1], bound));
  // A binding that matches nothing in the tree keeps even the top node closed.
  EXPECT_FALSE(shouldExpand(*top, QString("Elsewhere")));
  // A parameter with children is never the selected leaf, even on its own path.
  EXPECT_FALSE(isSelectedLeaf(pressure, QString("Pressure")));

  // Without an "Outputs" child, or without any root, no node is built.
  ControllerParameters bare(nullptr, "root");
  bare.addChild("Inputs")->addChild("Speed");
  EXPECT_FALSE(controllerOutputNode("Gearbox", &bare));
  EXPECT_FALSE(controllerOutputNode("Gearbox", nullptr));
}
