/*
 * Checks the pure rules behind the connector pinout drawing. It covers how a canvas size becomes a
 * scale and, from that scale, a border width and font size. It also covers which fill colour a pin
 * gets from its functions and special text, which border each pin gets given the selected and
 * hovered pins, and which label a pin shows from the devices in a configuration. Each test walks a
 * table of cases, so a failing row names itself by its size, description or pin id.
 */
#include "features/configuration/domain/pinout_rules.h"

#include <gtest/gtest.h>

#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/frequency_input.h"
#include "model/kinds/pwm_output.h"

namespace oskro::pinout {
namespace {

// Builds a pin whose number is its id as text, so the tables can refer to pins by id alone. The
// map takes each I/O function to its channel.
ConnectorPin pin(qint64 id, std::map<PinIoType, qint64> functions, std::optional<QString> special = {}) {
  ConnectorPin p;
  p.pinId = id;
  p.pinNumber = QString::number(id);
  p.ioTypes = std::move(functions);
  p.specialFunction = std::move(special);
  return p;
}

TEST(PinoutRulesTest, ScaleBorderAndFont) {
  struct Case {
    double width, height, scale, border, font;
  };
  // Worked rows: 743x375 is scale 1, border 2, font 10. At 1486x375 the width ratio is 2 and the
  // height ratio 1, and the smaller gives scale 1. At 1000x700 the ratios are 1000/743 ≈ 1.346 and
  // 700/375 ≈ 1.867, so the width sets the scale and border and font grow linearly from 2 and 10.
  // The first two rows show border capped at 3 and font held between 8 and 14, where a linear rule
  // would give 4/20 and 1/5.
  const std::vector<Case> cases{
      {1486, 750, 2, 3, 14},          // kept at the maxima
      {371.5, 187.5, 0.5, 1, 8},      // kept at the minima
      {743, 375, 1, 2, 10},           // the design canvas
      {1486, 375, 1, 2, 10},          // the smaller ratio wins
      {1000, 700, 1000 / 743.0, 2 * 1000 / 743.0, 10 * 1000 / 743.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const double s = scaleFor(c.width, c.height);
    // A double-aware comparison, because values such as 1000 / 743.0 may differ from the rule's
    // result in the last bits.
    EXPECT_DOUBLE_EQ(s, c.scale);
    EXPECT_DOUBLE_EQ(borderWidth(s), c.border);
    EXPECT_DOUBLE_EQ(fontSize(s), c.font);
  }
}

TEST(PinoutRulesTest, FirstColourRuleWins) {
  struct Case {
    const char* what;
    ConnectorPin pin;
    quint32 colour;
  };
  // Rows show the precedence. CAN functions beat power output, and power output or the "KL30 IN"
  // text beats analog. Special texts are matched case-sensitively, and "KL31 Sensors" still counts
  // as ground. Analog beats digital input. A pin with only a power input gets the same default
  // colour as a pin with no function at all.
  const std::vector<Case> cases{
      {"CAN over power", pin(1, {{PinIoType::canHigh, 1}, {PinIoType::powerOutput, 1}}), 0xFF107C10},
      {"CAN low", pin(2, {{PinIoType::canLow, 2}}), 0xFF107C10},
      {"power output", pin(3, {{PinIoType::powerOutput, 1}, {PinIoType::digitalOutput, 1}}), 0xFFE81123},
      {"KL30 IN over analog", pin(4, {{PinIoType::analogInput, 1}}, "KL30 IN"), 0xFFE81123},
      {"ground", pin(5, {}, "KL31"), 0xFF6F2402},
      {"ground of the sensors is ground", pin(6, {}, "KL31 Sensors"), 0xFF6F2402},
      {"5V out", pin(7, {}, "Sensors 5V"), 0xFFEF6868},
      {"wake-up", pin(8, {}, "KL15 IN"), 0xFFF7630C},
      {"ground out", pin(9, {}, "KL30B OUT"), 0xFF000000},
      {"special text is case-sensitive", pin(10, {}, "kl31"), 0xFF323130},
      {"analog over digital", pin(11, {{PinIoType::analogInput, 9}, {PinIoType::digitalInput, 1}}), 0xFF0078D4},
      {"analog output", pin(12, {{PinIoType::analogOutput, 1}}), 0xFF0078D4},
      {"digital output", pin(13, {{PinIoType::digitalOutput, 1}}), 0xFF9BA50C},
      {"frequency", pin(14, {{PinIoType::frequencyInput, 1}}), 0xFFA90496},
      {"power input alone", pin(15, {{PinIoType::powerInput, 1}}), 0xFF323130},
      {"nothing", pin(16, {}), 0xFF323130},
  };
  for (const Case& c : cases) EXPECT_EQ(pinFillColor(c.pin), c.colour) << c.what;
}

TEST(PinoutRulesTest, BordersFollowTheFocusAndItsCanPair) {
  // Pins 41/42 are a CAN high/low pair on bus 1. Pin 43 is CAN high on bus 2 with no low partner,
  // 44 is CAN low on bus 3, and 25 is a plain analog pin.
  const QList<ConnectorPin> pins{pin(41, {{PinIoType::canHigh, 1}}), pin(42, {{PinIoType::canLow, 1}}),
                                 pin(43, {{PinIoType::canHigh, 2}}), pin(25, {{PinIoType::analogInput, 1}}),
                                 pin(44, {{PinIoType::canLow, 3}})};
  struct Case {
    const char* what;
    std::optional<qint64> selected, hovered;
    std::map<qint64, Border> borders;
  };
  using B = Border;
  // The selection is the focus when present, and a hovered pin then only gets the hovered border.
  // When the focus is a CAN pin, it and its partner on the same bus get canPair, even if the focus
  // is a low pin or no partner exists. A selected id absent from the list still lets the hovered
  // pin get its border.
  const std::vector<Case> cases{
      {"nothing in focus", {}, {}, {{41, B::plain}, {42, B::plain}, {25, B::plain}}},
      {"CAN high selected", 41, {}, {{41, B::selected}, {42, B::canPair}, {43, B::plain}}},
      {"selection stays the focus while hovering", 41, 43, {{41, B::selected}, {42, B::canPair}, {43, B::hovered}}},
      {"hovered CAN low", {}, 42, {{41, B::canPair}, {42, B::canPair}, {25, B::plain}}},
      {"hovered plain pin", {}, 25, {{25, B::hovered}, {41, B::plain}}},
      {"partner missing", {}, 43, {{43, B::canPair}, {44, B::plain}, {42, B::plain}}},
      {"focus pin vanished", 99, 25, {{25, B::hovered}, {41, B::plain}}},
  };
  for (const Case& c : cases)
    for (const auto& [id, border] : c.borders)
      EXPECT_EQ(borderOf(id, c.selected, c.hovered, pins), border) << c.what << ", pin " << id;
  // Each border kind maps to one fixed colour.
  EXPECT_EQ(borderColor(B::selected), 0xFFFFEB3B);
  EXPECT_EQ(borderColor(B::canPair), 0xFFF7630C);
  EXPECT_EQ(borderColor(B::hovered), 0xFFFFFFFF);
  EXPECT_EQ(borderColor(B::plain), 0xFF000000);
}

TEST(PinoutRulesTest, AssignedLabelByDeviceClassAndChannel) {
  // Two analog inputs share channel 3, and the first one's name is the label. The frequency input
  // gets no pin, so the frequency row on channel 0 stays "Not Assigned".
  auto cfg = ConfigDeserialize::createNew(ConfigDeviceType{});
  auto& model = cfg->ioDeviceModel();
  model.addDevice(std::make_unique<AnalogInput>(3))->setItemName("Oil temp");
  model.addDevice(std::make_unique<AnalogInput>(3))->setItemName("Second on 3");
  model.addDevice(std::make_unique<DigitalInput>(1))->setItemName("Brake");
  auto digital = std::make_unique<DigitalOutput>();
  digital->setPin(2);
  digital->setItemName("Reverse light");
  model.addDevice(std::move(digital));
  auto pwm = std::make_unique<PWMOutput>();
  pwm->setPin(2);
  pwm->setItemName("Regulator B");
  model.addDevice(std::move(pwm));
  auto can = std::make_unique<CanbusNetwork>();
  can->setPin(2);
  model.addDevice(std::move(can));
  model.addDevice(std::make_unique<FrequencyInput>())->setItemName("Speed");

  struct Case {
    ConnectorPin pin;
    QString label;
  };
  // Pin 3's analog channel 9 has no device, so its digital input channel 1 supplies "Brake". The
  // power output on channel 2 finds the PWM output on pin 2, and the CAN low on bus 2 shows the
  // network as "CAN 2". The CAN high on bus 1 has no network and stays unassigned.
  const std::vector<Case> cases{
      {pin(1, {{PinIoType::analogInput, 3}}), "Oil temp"},
      {pin(2, {{PinIoType::analogInput, 4}}), "Not Assigned"},
      {pin(3, {{PinIoType::analogInput, 9}, {PinIoType::digitalInput, 1}}), "Brake"},
      {pin(4, {{PinIoType::digitalOutput, 2}}), "Reverse light"},
      {pin(5, {{PinIoType::powerOutput, 2}}), "Regulator B"},
      {pin(6, {{PinIoType::canLow, 2}}), "CAN 2"},
      {pin(7, {{PinIoType::canHigh, 1}}), "Not Assigned"},
      {pin(8, {{PinIoType::frequencyInput, 0}}), "Not Assigned"},
  };
  for (const Case& c : cases) EXPECT_EQ(assignedLabelForPin(c.pin, cfg.get()), c.label) << c.pin.pinId;
  // A null configuration gives the unassigned label instead of looking anything up.
  EXPECT_EQ(assignedLabelForPin(cases[0].pin, nullptr), "Not Assigned");
}

}  // namespace
}  // namespace oskro::pinout
