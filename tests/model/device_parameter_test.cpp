/*
 * Tests for DeviceParameter, the tree of typed settings held by a device: defaults of a bare node,
 * children tied to the root's device, change listeners that are called later from the event loop,
 * the node's lifetime token, pre-order search and the text form of values. Listener tests store
 * values, then run deliverPending and count callbacks, so a store is never seen inside setValue
 * and only listeners alive at delivery are called.
 */
#include "model/device_parameter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>

#include "model/kinds/analog_input.h"
#include "model/kinds/digital_input.h"

namespace oskro {
namespace {

// Delivers the change events that are waiting on the event loop.
void deliverPending() { QCoreApplication::sendPostedEvents(); }

// A node built with only device and kind has no name, tag -1, no value, full 32-bit integer
// limits, base 10, double limits of plus or minus 1e11 and scaling 1.
TEST(DeviceParameter, NodeWithoutOptionsHasTheDocumentedDefaults) {
  AnalogInput device;
  DeviceParameter node(&device, ParameterKind::integer);
  EXPECT_EQ(node.device(), &device);
  EXPECT_EQ(node.name(), QString());
  EXPECT_EQ(node.tag(), -1);
  EXPECT_FALSE(node.hasValue());
  EXPECT_TRUE(node.children().empty());
  EXPECT_EQ(node.parameterType(), ParameterKind::integer);
  EXPECT_FALSE(node.isPin());
  EXPECT_EQ(node.intMinValue(), -2147483648LL);
  EXPECT_EQ(node.intMaxValue(), 2147483647LL);
  EXPECT_EQ(node.intBase(), 10);
  EXPECT_EQ(node.doubleMinValue(), -1e11);
  EXPECT_EQ(node.doubleMaxValue(), 1e11);
  EXPECT_EQ(node.doubleScaling(), 1.0);
  EXPECT_EQ(node.parameterPrefix(), QString());
  EXPECT_EQ(node.parameterSuffix(), QString());
  EXPECT_TRUE(node.parameterValues().isEmpty());
}

TEST(DeviceParameter, ChildrenBelongToTheTreesDeviceAndKeepTheirOrder) {
  AnalogInput owner;
  DigitalInput other;
  DeviceParameter root(&owner, ParameterKind::nothing, QStringLiteral("Root"));
  // Options are given as designated initializers; a and c go on the root in call order, and b, two
  // levels down, still reports the root's device.
  auto* a = root.addChildParameter(ParameterKind::integer, QStringLiteral("A"), {.tag = 3, .intBase = 16});
  auto* b = a->addChildParameter(ParameterKind::real, QStringLiteral("B"));
  auto* c = root.addChildParameter(ParameterKind::flag, QStringLiteral("C"));
  (void)other;
  EXPECT_EQ(b->device(), &owner);
  EXPECT_EQ(c->device(), &owner);
  ASSERT_EQ(root.childCount(), 2);
  EXPECT_EQ(root.child(0), a);
  EXPECT_EQ(root.child(1), c);
  EXPECT_EQ(a->tag(), 3);
  EXPECT_EQ(a->intBase(), 16);
  EXPECT_EQ(b->parameterType(), ParameterKind::real);
}

TEST(DeviceParameter, StoresAreDeliveredLaterAndShowTheValueCurrentAtDelivery) {
  AnalogInput device;
  DeviceParameter node(&device, ParameterKind::integer, QStringLiteral("Offset"),
                       {.intMinValue = 0, .intMaxValue = 10});
  QList<qint64> seen;
  node.listen(nullptr, [&](DeviceParameter& n) { seen << n.intValue().value_or(-999); });

  // 500 is above intMaxValue 10 yet is stored as is; the limits do not clamp a store.
  node.setValue(qint64{500});  // outside the limits: stored unchanged
  EXPECT_EQ(node.intValue(), 500);
  EXPECT_TRUE(seen.isEmpty()) << "delivered during the store";
  // Two stores are pending when the loop runs; both callbacks read the value current at delivery,
  // so 7 is seen twice and 500 never.
  node.setValue(qint64{7});
  deliverPending();
  EXPECT_EQ(seen, (QList<qint64>{7, 7}));

  // Storing the same value publishes again.
  node.setValue(qint64{7});
  deliverPending();
  EXPECT_EQ(seen.size(), 3);
}

TEST(DeviceParameter, LateListenersCancelledListenersAndGoneNodesGetNothing) {
  AnalogInput device;
  auto node = std::make_unique<DeviceParameter>(&device, ParameterKind::integer);
  int early = 0, late = 0, cancelled = 0, withContext = 0;
  node->listen(nullptr, [&](DeviceParameter&) { ++early; });
  const auto id = node->listen(nullptr, [&](DeviceParameter&) { ++cancelled; });
  auto context = std::make_unique<QObject>();
  node->listen(context.get(), [&](DeviceParameter&) { ++withContext; });

  // After this store: a listener added later misses it, the cancelled one is dropped, and the one
  // whose context object is destroyed before delivery is skipped; only the first gets a call.
  node->setValue(qint64{1});
  node->listen(nullptr, [&](DeviceParameter&) { ++late; });
  node->cancel(id);
  context.reset();
  deliverPending();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(withContext, 0);

  node->setValue(qint64{2});
  // The posted change must not reach listeners once the node is destroyed, so the counts stay as
  // before.
  node.reset();  // the device drops the node before the loop runs
  deliverPending();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
}

// A node that nobody watched yet: stores publish to no one, a listener that comes
// later gets the stores after it, and its lifetime is one for the node's whole life,
// however late it is first asked for.
TEST(DeviceParameter, UnwatchedNodesStoreQuietlyAndKeepOneLifetime) {
  AnalogInput device;
  auto node = std::make_unique<DeviceParameter>(&device, ParameterKind::integer);
  // A store with no listener posts nothing, and cancelling an id that was never handed out is
  // accepted without effect.
  node->setValue(qint64{1});
  node->cancel(7);
  EXPECT_EQ(node->listenerCount(), 0);
  int seen = 0;
  node->listen(nullptr, [&](DeviceParameter&) { ++seen; });
  deliverPending();
  EXPECT_EQ(seen, 0);
  node->setValue(qint64{2});
  deliverPending();
  EXPECT_EQ(seen, 1);

  const std::weak_ptr<const void> first = node->lifetime();
  const std::weak_ptr<const void> second = node->lifetime();
  EXPECT_FALSE(first.expired());
  // Two calls give weak pointers to the same owner, since neither orders before the other.
  EXPECT_FALSE(first.owner_before(second) || second.owner_before(first));
  DeviceParameter other(&device, ParameterKind::integer);
  const std::weak_ptr<const void> elsewhere = other.lifetime();
  // A second node has a different owner, and only the destroyed node's token expires.
  EXPECT_TRUE(first.owner_before(elsewhere) || elsewhere.owner_before(first));
  node.reset();
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(elsewhere.expired());
}

TEST(DeviceParameter, SearchIsDepthFirstPreOrder) {
  AnalogInput device;
  DeviceParameter root(&device, ParameterKind::nothing, QStringLiteral("root"));
  auto* first = root.addChildParameter(ParameterKind::nothing, QStringLiteral("first"));
  auto* grandchild = first->addChildParameter(ParameterKind::integer, QStringLiteral("match"));
  root.addChildParameter(ParameterKind::integer, QStringLiteral("match"));

  QStringList visited;
  // The predicate runs on the root first, and a true result ends the walk there.
  EXPECT_EQ(root.findFirstDeviceParameter([&](DeviceParameter& n) {
    visited << n.name();
    return true;
  }),
            &root);
  EXPECT_EQ(visited, QStringList{QStringLiteral("root")});

  // The grandchild under first is visited before root's second child, though both are named match.
  EXPECT_EQ(root.findFirstDeviceParameter([](DeviceParameter& n) { return n.name() == QStringLiteral("match"); }),
            grandchild);
  EXPECT_EQ(root.findFirstDeviceParameter([](DeviceParameter&) { return false; }), nullptr);
}

TEST(DeviceParameter, SearchFailsWhenThePredicateAddsChildrenDuringTheWalk) {
  AnalogInput device;
  DeviceParameter root(&device, ParameterKind::nothing);
  root.addChildParameter(ParameterKind::integer, QStringLiteral("a"));
  root.addChildParameter(ParameterKind::integer, QStringLiteral("b"));
  // Adding a child to the walked root during the search makes it throw rather than continue over
  // the changed list.
  EXPECT_THROW(root.findFirstDeviceParameter([&](DeviceParameter& n) {
    if (n.name() == QStringLiteral("a")) root.addChildParameter(ParameterKind::integer, QStringLiteral("c"));
    return false;
  }),
               ConcurrentModificationError);
}

TEST(DeviceParameter, TextFormIsNameColonValue) {
  AnalogInput device;
  struct Case {
    ParameterValue value;
    const char* text;
  };
  // Doubles keep a decimal part (5.0), a missing value reads none, and a device reference prints
  // the device's item name.
  const Case cases[] = {
      {qint64{8}, "Offset: 8"},         {5.0, "Offset: 5.0"},         {4.8828125, "Offset: 4.8828125"},
      {-0.1, "Offset: -0.1"},           {true, "Offset: true"},       {QStringLiteral("x"), "Offset: x"},
      {ParameterValue{}, "Offset: none"}, {DeviceRef(&device), "Offset: AnalogInput(-1)"},
  };
  for (const auto& c : cases) {
    DeviceParameter node(&device, ParameterKind::untyped, QStringLiteral("Offset"), {.value = c.value});
    EXPECT_EQ(node.toString(), QString::fromUtf8(c.text));
  }
  // An enumeration value prints as its type and member name joined by a dot.
  DeviceParameter member(&device, ParameterKind::enumeration, QStringLiteral("Range"),
                         {.value = EnumMember{QStringLiteral("VoltageRange"), QStringLiteral("vr5V"), 0}});
  EXPECT_EQ(member.toString(), QStringLiteral("Range: VoltageRange.vr5V"));
}

TEST(DeviceParameter, DeviceReferencesTurnIntoNoneWhenTheDeviceIsDestroyed) {
  AnalogInput owner;
  auto target = std::make_unique<DigitalInput>();
  DeviceParameter node(&owner, ParameterKind::inputDevice, QStringLiteral("Input"));
  // The node holds a reference that goes null when the device it points at is destroyed.
  node.setValue(target.get());
  EXPECT_EQ(node.deviceValue(), target.get());
  target.reset();
  EXPECT_EQ(node.deviceValue(), nullptr);
}

}  // namespace
}  // namespace oskro
