// The UDS page's working part with the real adapter and repository, against the simulated
// transmission module behind the simulated unit and behind the simulated cable.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "core/base/timing.h"
#include "features/uds/data/iso_tp_adapter.h"
#include "features/uds/data/uds_repository.h"
#include "features/uds/domain/uds_parameters_state.h"
#include "link/serial_device_data_source.h"
#include "support/simulated_cable.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_transmission_module.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using namespace uds;
using test::runTask;
using test::waitUntil;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

class UdsState : public ::testing::Test {
 protected:
  void SetUp() override {
    unit.setIsoTpModule(&module);
    SerialPortInfo info{unit.portName(), "sim", unit.identity().vendorId, unit.identity().productId, "ZOZ7", {}, "m"};
    auto port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    runTask(source->startListening());
    enumerator->plug({cable.portName(), "USB serial", 0x0403, 0x6001, "DCAN1", "K+DCAN", "maker"});
    adapter = std::make_shared<IsoTpAdapter>(enumerator);
    state = std::make_unique<UdsParametersScreenState>(adapter, std::make_shared<UdsRepository>(source));
    QObject::connect(state.get(), &UdsParametersScreenState::requestSent, [this](const QByteArray& r) { sent << r.toHex(); });
  }
  void TearDown() override {
    state.reset();
    runTask(source->dispose());
  }

  // The UDS messages the unit was asked to relay, as hexadecimal text.
  QStringList relayed() const {
    QStringList out;
    for (const auto& c : unit.commands())
      if (c.req_case() == cmd::Command::kIsoTpSendMessageReq)
        out << QString::fromLatin1(QByteArray::fromStdString(c.isotpsendmessagereq().data()).toHex());
    return out;
  }
  QStringList kinds() const {
    QStringList out;
    for (const auto& c : unit.commands()) {
      if (c.req_case() == cmd::Command::kIsoTpEnableReq) out << "enable";
      if (c.req_case() == cmd::Command::kIsoTpDisableReq) out << "disable";
      if (c.req_case() == cmd::Command::kIsoTpSendMessageReq) out << "send";
    }
    return out;
  }
  QStringList cableMessages() const {
    QStringList out;
    for (const auto& f : cable.framesReceived()) out << QString::fromLatin1(f.data.toHex());
    return out;
  }
  const UdsParametersView& view() const { return state->view(); }
  bool settled(int answers) {
    return waitUntil([&] { return module.answersSent() >= answers; }) && (QTest::qWait(50), true);
  }

  timing::ScaleGuard fast{0.05};
  test::SimulatedTransmissionModule module;
  test::SimulatedUnit unit;
  test::SimulatedCable cable{&module};
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  std::shared_ptr<SerialDeviceDataSource> source;
  std::shared_ptr<IsoTpAdapter> adapter;
  std::unique_ptr<UdsParametersScreenState> state;
  QStringList sent;
};

TEST_F(UdsState, StartEnablesTheRelayThenAsksOneByOneAsAnswersArrive) {
  module.setSilent(true);
  state->start();
  ASSERT_TRUE(waitUntil([&] { return kinds().size() == 2; }));
  EXPECT_EQ(kinds(), QStringList({"enable", "send"}));
  EXPECT_EQ(relayed(), QStringList{"22f101"});
  EXPECT_EQ(state->requestQueue().size(), 2u);
  EXPECT_EQ(view().rawPorts, QStringList{cable.portName()});

  // Each answer lets the next queued request go. The module answers again at once, so the
  // VIN's answer may release the last request before anyone looks: wait for the whole chain.
  module.setSilent(false);
  module.sendUnasked(module.answerFor(hex("22f101")));
  ASSERT_TRUE(waitUntil([&] { return relayed().size() >= 3; }))
      << relayed().join(',').toStdString() << ", queued " << state->requestQueue().size();
  EXPECT_EQ(relayed(), QStringList({"22f101", "22f190", "22c000"}));
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Locked"; }));
  EXPECT_EQ(view().generalInfo[kVin], "WZO5A8C00TS123456");
  EXPECT_EQ(view().generalInfo[kHwel], "00001a2b-001.002.003");
  EXPECT_EQ(view().generalInfo[kBtld], "00002c3d-004.005.006");
  EXPECT_EQ(view().generalInfo[kSwfl1], "00003e4f-007.008.009");
  EXPECT_EQ(view().generalInfo[kSwfl2], "00005a6b-010.011.012");
  EXPECT_EQ(view().generalInfo[kCafd], "00009eaf-016.017.018");
  EXPECT_EQ(view().generalInfo[kType], "");
  EXPECT_TRUE(state->requestQueue().empty());
}

TEST_F(UdsState, QueuedRequestsWaitForAnyAnswerWithoutATimeout) {
  module.setSilent(true);
  state->start();
  state->requestGeneralInfo();  // Refresh before any answer: both follow-ups queued twice
  EXPECT_EQ(state->requestQueue().size(), 4u);
  QTest::qWait(300);  // nothing times out
  EXPECT_EQ(state->requestQueue().size(), 4u);

  // Any answer releases exactly one request, in the order queued: negative, response-pending,
  // unasked, decoded or not.
  const QStringList answers{"7f2231", "7f2278", "62f190414243", "5902"};
  const QStringList expected{"22f190", "22c000", "22f190", "22c000"};
  for (int i = 0; i < answers.size(); ++i) {
    module.sendUnasked(hex(answers[i].toLatin1().constData()));
    ASSERT_TRUE(waitUntil([&] { return int(state->requestQueue().size()) == 3 - i; })) << i;
    EXPECT_EQ(sent.last(), expected[i]);
  }
  EXPECT_EQ(view().generalInfo[kVin], "ABC");
  module.sendUnasked(hex("7e00"));  // nothing left to release
  QTest::qWait(100);
  EXPECT_EQ(sent.size(), 6);
}

TEST_F(UdsState, MisbehavingModuleStillGetsEveryRequestOnce) {
  // Answers twice: the second answer of one request releases the next queued one early.
  module.setAnswerTwice(true);
  state->start();
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Locked" && !view().generalInfo[kVin].isEmpty(); }));
  EXPECT_EQ(sent, QStringList({"22f101", "22f190", "22c000"}));
  EXPECT_TRUE(state->requestQueue().empty());
  module.clearMisbehaviour();

  // Response pending first: 7F 22 78 releases the next request, the late answer the one after.
  module.immobiliserLocked = false;
  module.answerPendingFirst(0x22);
  sent.clear();
  state->requestGeneralInfo();
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Unlocked"; }));
  EXPECT_EQ(sent, QStringList({"22f101", "22f190", "22c000"}));
  module.clearMisbehaviour();

  // A negative answer shows nothing: the values stay.
  state->refreshRatio();
  ASSERT_TRUE(waitUntil([&] { return view().diffRatio[kRatioStatus] == "Adapted"; }));
  module.answerNegatively(0x22);
  module.ratioA = 100;
  const int answered = module.answersSent();
  state->refreshRatio();
  ASSERT_TRUE(waitUntil([&] { return module.answersSent() > answered; }));
  QTest::qWait(100);
  EXPECT_EQ(view().diffRatio[kRatioA], "3.15");

  // Silent: nothing changes and nothing is retried.
  module.clearMisbehaviour();
  module.setSilent(true);
  sent.clear();
  state->requestGeneralInfo();
  QTest::qWait(300);
  EXPECT_EQ(sent, QStringList{"22f101"});
  EXPECT_EQ(state->requestQueue().size(), 2u);
}

TEST_F(UdsState, ClearSendsAtOnceAndReadsTheListAgainAfterTheAnswer) {
  state->start();
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Locked"; }));
  state->readDtcs();
  ASSERT_TRUE(waitUntil([&] { return view().dtcRows.size() == 3; }));
  EXPECT_EQ(view().dtcRows[0], (DtcRow{"420001", "", "Electronic pressure control valve A: Short circuit to ground"}));
  EXPECT_EQ(view().dtcRows[2], (DtcRow{"421999", "", ""}));
  state->clearDtcs();
  EXPECT_EQ(sent.last(), "14ffffff");  // at once, without a question
  EXPECT_EQ(state->requestQueue().size(), 1u);
  ASSERT_TRUE(waitUntil([&] { return view().dtcRows.empty(); }));
  EXPECT_EQ(sent.last(), "19020c");

  state->clearRatio();
  EXPECT_EQ(sent.last(), "2eda1500");
  settled(module.answersSent() + 1);
  EXPECT_EQ(sent.last(), "2eda1500");  // the ratio is not read again
  ASSERT_TRUE(waitUntil([&] { return relayed().size() == sent.size(); }));
  EXPECT_EQ(relayed(), sent);
  state->refreshRatio();
  ASSERT_TRUE(waitUntil([&] { return view().diffRatio[kRatioStatus] == "Not adapted"; }));
}

TEST_F(UdsState, ManualRequestsOnBothRoutesAndTheCableTarget) {
  state->start();
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Locked"; }));
  state->selectRawPort(cable.portName());
  state->toggleRawConnection();
  ASSERT_TRUE(view().rawConnected);
  EXPECT_FALSE(view().rawError);

  const int before = int(relayed().size());
  EXPECT_TRUE(state->sendManual("22 f1 90"));
  EXPECT_FALSE(state->sendManual("22F"));
  EXPECT_FALSE(state->sendManual(""));
  EXPECT_FALSE(state->sendManual("   "));
  ASSERT_TRUE(waitUntil([&] { return cableMessages().contains("22f190") && relayed().size() == before + 1; }));
  EXPECT_EQ(relayed().last(), "22f190");
  EXPECT_FALSE(cableMessages().contains(""));

  // Target box: hexadecimal, 0x18 when it does not read; the unit route always uses 0x18.
  state->setTargetText("10");
  EXPECT_EQ(state->rawTargetId(), 0x10);
  state->sendManual("3e00");
  state->setTargetText("zz");
  EXPECT_EQ(state->rawTargetId(), 0x18);
  state->sendManual("3e00");
  ASSERT_TRUE(waitUntil([&] { return cableMessages().count("3e00") == 2; }));
  std::vector<int> targets;
  for (const auto& f : cable.framesReceived())
    if (f.data == hex("3e00")) targets.push_back(f.target);
  EXPECT_EQ(targets, (std::vector<int>{0x10, 0x18}));
  for (const auto& c : unit.commands())
    if (c.req_case() == cmd::Command::kIsoTpSendMessageReq) {
      EXPECT_EQ(c.isotpsendmessagereq().targetid(), 0x18u);
    }

  // One request, two answers (one per route): each releases a queued request.
  module.setSilent(true);
  state->requestGeneralInfo();
  module.setSilent(false);
  state->sendManual("3e00");
  ASSERT_TRUE(waitUntil([&] { return state->requestQueue().empty(); }));
}

TEST_F(UdsState, CableFramesForOthersAreIgnoredAndFailuresShown) {
  module.setSilent(true);
  state->start();
  state->selectRawPort(cable.portName());
  state->toggleRawConnection();
  ASSERT_TRUE(view().rawConnected);
  cable.sendFrame(0x12, 0x18, hex("62c00080"));  // not for us
  cable.sendCorruptFrame(0xF1, 0x18, hex("62c00080"));
  QTest::qWait(200);
  EXPECT_EQ(state->requestQueue().size(), 2u);
  EXPECT_EQ(view().generalInfo[kImmo], "");
  EXPECT_TRUE(adapter->lastError().value_or("").startsWith("Sum is not correct"));
  cable.sendFrame(0xF1, 0x18, hex("62c0007f"));
  ASSERT_TRUE(waitUntil([&] { return view().generalInfo[kImmo] == "Unlocked"; }));
  EXPECT_EQ(state->requestQueue().size(), 1u);

  // Disconnect keeps the error text; a failed connect shows the adapter's.
  state->toggleRawConnection();
  EXPECT_FALSE(view().rawConnected);
  EXPECT_FALSE(adapter->isOpen());
  enumerator->setFailOpen(true);
  state->toggleRawConnection();
  EXPECT_FALSE(view().rawConnected);
  EXPECT_EQ(view().rawError, "Failed to open " + cable.portName());

  // The port vanishes from the list: the choice goes with it.
  enumerator->unplug(cable.portName());
  state->refreshRawPorts();
  EXPECT_TRUE(view().rawPorts.isEmpty());
  EXPECT_FALSE(view().selectedRawPort);
}

TEST_F(UdsState, LeavingSwitchesTheRelayOffAndLetsGoOfEverything) {
  state->start();
  state->selectRawPort(cable.portName());
  state->toggleRawConnection();
  ASSERT_TRUE(adapter->isOpen());
  state->leave();
  EXPECT_FALSE(adapter->isOpen());
  ASSERT_TRUE(waitUntil([&] { return kinds().contains("disable"); }));
  const auto lists = enumerator->listCalls();
  const auto relayedBefore = relayed();
  module.sendUnasked(module.answerFor(hex("22f101")));
  QTest::qWait(1200 * 0.05 + 200);
  EXPECT_EQ(enumerator->listCalls(), lists);  // the port-list timer stopped
  EXPECT_EQ(relayed(), relayedBefore);        // answers no longer release anything
  state->leave();                             // twice: nothing more
  EXPECT_EQ(kinds().count("disable"), 1);
}

}  // namespace
}  // namespace oskro
