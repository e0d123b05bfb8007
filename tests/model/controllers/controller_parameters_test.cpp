/*
 * Checks the value tree node ControllerParameters, its ParameterChoices label list and the
 * IoMapWidget table holder. The tests rely on node values being published through posted Qt
 * events, so listeners only run once QCoreApplication::sendPostedEvents drains the queue.
 */
#include "model/controllers/controller_parameters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "model/controllers/io_map_widget.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {
namespace {

// A node made with no options has tag -1, no value, the untyped kind and the 32-bit integer range;
// addChild sets the child's parent and keeps ownership in children().
TEST(ControllerParameters, DefaultsParentAndChildren) {
  ControllerParameters root(nullptr, QStringLiteral("Shift"));
  EXPECT_EQ(root.tag(), -1);
  EXPECT_FALSE(root.hasValue());
  EXPECT_EQ(root.parent(), nullptr);
  EXPECT_EQ(root.parameterType(), ParameterKind::untyped);
  EXPECT_EQ(root.intMinValue(), -2147483648LL);
  EXPECT_EQ(root.intMaxValue(), 2147483647LL);
  EXPECT_EQ(root.intBase(), 10);
  EXPECT_EQ(root.doubleMinValue(), -1e11);
  EXPECT_EQ(root.doubleMaxValue(), 1e11);
  EXPECT_EQ(root.doubleScaling(), 1.0);
  EXPECT_TRUE(root.parameterPrefix().isEmpty());
  EXPECT_TRUE(root.parameterSuffix().isEmpty());
  EXPECT_TRUE(root.parameterValues().isEmpty());

  auto* child = root.addChild(QStringLiteral("Pressure"),
                              {.tag = 4, .parameterType = ParameterKind::real, .doubleScaling = 100.0});
  EXPECT_EQ(child->parent(), &root);
  EXPECT_EQ(child->tag(), 4);
  EXPECT_EQ(child->parameterType(), ParameterKind::real);
  ASSERT_EQ(root.children().size(), 1u);
  EXPECT_EQ(root.children()[0].get(), child);
}

// setValue returns the stored value at once, but a listener runs only when posted events are
// delivered.
TEST(ControllerParameters, SetValueReturnsTheValueAndPublishesLater) {
  ControllerParameters node(nullptr, QStringLiteral("Gain"), {.parameterType = ParameterKind::integer});
  QList<ParameterValue> seen;
  node.listen(nullptr, [&](ControllerParameters& n) { seen << n.value(); });
  EXPECT_EQ(node.setValue(qint64{3}), ParameterValue{qint64{3}});
  node.setValue(qint64{4});
  EXPECT_TRUE(seen.isEmpty());
  // Both setValue calls queue a notification, and each callback reads n.value() when it runs, so
  // both see the last value 4 rather than 3 then 4.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(seen, (QList<ParameterValue>{qint64{4}, qint64{4}}));
  EXPECT_EQ(node.toString(), QStringLiteral("ControllerParameters(Gain=4)"));
}

// A splitterOutput node holds a DeviceRef to a splitter the model owns and hands back that same
// pointer.
TEST(ControllerParameters, HoldsASplitterOutputOfTheModel) {
  IODeviceModel model;
  ControllerParameters node(nullptr, QStringLiteral("Valves"), {.parameterType = ParameterKind::splitterOutput});
  auto* splitter = model.splitterOutput(0);
  node.setValue(DeviceRef(splitter));
  EXPECT_EQ(node.splitterValue(), splitter);
  EXPECT_EQ(node.toString(), QStringLiteral("ControllerParameters(Valves=Controller)"));
}

// A repeated key replaces its label where it first appeared: 7 keeps its slot between 0 and 1, so
// the labels read A, D, B.
TEST(ParameterChoices, KeepFirstOrderAndReplaceLabelsInPlace) {
  ParameterChoices choices;
  choices.set(0, QStringLiteral("A"));
  choices.set(7, QStringLiteral("C"));
  choices.set(1, QStringLiteral("B"));
  choices.set(7, QStringLiteral("D"));
  EXPECT_EQ(choices.labels(), (QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("B")}));
  EXPECT_EQ(choices.label(7), QStringLiteral("D"));
  // A key never set gives std::nullopt rather than an empty label.
  EXPECT_EQ(choices.label(2), std::nullopt);
}

// A default IoMapWidget is titled "Map" with empty tables and no channel label or id.
TEST(IoMapWidget, HoldsCopiesOfTheTableAndNotifiesEveryAssignment) {
  IoMapWidget map;
  EXPECT_EQ(map.title(), QStringLiteral("Map"));
  EXPECT_TRUE(map.inputValues().isEmpty());
  EXPECT_TRUE(map.outputValues().isEmpty());
  EXPECT_EQ(map.channelLabel(), std::nullopt);
  EXPECT_EQ(map.channelId(), std::nullopt);
  EXPECT_EQ(IoMapWidget(QStringLiteral("Input")).title(), QStringLiteral("Input"));

  QSignalSpy inputs(&map, &IoMapWidget::inputValuesChanged);
  QSignalSpy outputs(&map, &IoMapWidget::outputValuesChanged);
  QSignalSpy title(&map, &IoMapWidget::titleChanged);
  QSignalSpy label(&map, &IoMapWidget::channelLabelChanged);
  QSignalSpy channel(&map, &IoMapWidget::channelIdChanged);

  QList<qint64> in{0, 10, 20};
  QList<qint64> out{5, 6, 7};
  // One setData call emits inputValuesChanged and outputValuesChanged once each.
  map.setData(in, out);
  in[0] = 99;  // the caller's list stays its own
  EXPECT_EQ(map.inputValues(), (QList<qint64>{0, 10, 20}));
  EXPECT_EQ(map.outputValues(), (QList<qint64>{5, 6, 7}));
  map.setTitle(QStringLiteral("Line pressure"));
  // Setting the same title again still emits titleChanged, so the spy counts 2.
  map.setTitle(QStringLiteral("Line pressure"));
  map.setChannelLabel(QStringLiteral("OIL TEMP"));
  map.setChannelId(12);
  // Clearing the channel id to std::nullopt counts as an assignment too, so channelIdChanged fires
  // twice in all.
  map.setChannelId(std::nullopt);
  EXPECT_EQ(inputs.count(), 1);
  EXPECT_EQ(outputs.count(), 1);
  EXPECT_EQ(title.count(), 2);
  EXPECT_EQ(label.count(), 1);
  EXPECT_EQ(channel.count(), 2);
  EXPECT_EQ(map.channelLabel(), QStringLiteral("OIL TEMP"));
  EXPECT_EQ(map.channelId(), std::nullopt);
}

}  // namespace
}  // namespace oskro
