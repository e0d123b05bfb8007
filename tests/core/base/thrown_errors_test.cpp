// Errors thrown deep in the optimized core must reach the code that catches them: a throw the
// unwinder cannot carry through a frame ends the whole program, with every unsaved edit. Each
// row throws from a place where the optimizer leaves the throwing code apart from the rest of
// its function, or through a coroutine, and is caught here in the test program.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/base/timing.h"
#include "core/utils/dyn_message.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/controllers/controller_error.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/digital_output.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

namespace oskro {
namespace {

// A controller with a real parameter and an input parameter, both stored in the blob.
struct ControllerFixture {
  ControllerFixture() : controller(model, autoConnect, 1, false) {
    controller.loadDefinitionText(QByteArray(
        R"({"fields": [{"name": "P", "type": "double", "protoTag": 1, "protoType": "double"},
                       {"name": "Q", "type": "input", "protoTag": 2, "protoType": "uint32"}]})"));
  }
  ControllerParameters* field(int i) { return controller.parameters()->children().at(static_cast<size_t>(i)).get(); }
  QByteArray encode() {
    return controller.encodeConfigToProto(controller.parameters(), controller.mapItemsDescription(),
                                          controller.descriptor());
  }
  IODeviceModel model;
  CanbusPresetAutoConnect autoConnect;
  JsonController controller;
};

// The unit on a pseudo-terminal with the repository on top, as the service registration sets
// it up.
struct UnitFixture {
  UnitFixture() : unit(test::SimulatedUnit::kCobsUnit) {
    SerialPortInfo info{unit.portName(), "sim", unit.kCobsUnit.vendorId, unit.kCobsUnit.productId, "ZOZ7", {},
                        "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    EXPECT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    test::runTask(source->startListening());
    repository = std::make_unique<DeviceRepositoryImpl>(source);
  }
  ~UnitFixture() { test::runTask(source->dispose()); }
  timing::ScaleGuard fast{0.05};
  test::SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  std::unique_ptr<DeviceRepositoryImpl> repository;
};

// What a throw ended as, seen from the test program: the caught exception's text.
std::string caughtText(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(ThrownErrors, ReachTheirCatchFromEveryKindOfPlace) {
  struct Row {
    const char* where;
    std::function<std::string()> run;  // the caught text
    std::string expected;              // what it starts with
  };
  const Row rows[] = {
      {"a value that cannot be stored, thrown from the rarely run part of a parameter walk",
       [] {
         ControllerFixture f;
         f.field(0)->setValue(std::numeric_limits<double>::infinity());
         return caughtText([&] { f.encode(); });
       },
       "The parameter P cannot be stored"},
      {"a device of the wrong kind, from the same walk",
       [] {
         ControllerFixture f;
         f.field(0)->setValue(1.0);
         auto* output = f.model.addDevice(std::make_unique<DigitalOutput>());
         f.field(1)->setValue(DeviceRef(output));
         return caughtText([&] { f.encode(); });
       },
       "The parameter Q cannot be stored"},
      {"a stored number that is not a number, from the decoder's walk",
       [] {
         ControllerFixture f;
         return caughtText([&] {
           f.controller.decodeParametersFromProto(f.controller.parameters(), f.controller.descriptor(),
                                                  QByteArray::fromHex("09000000000000f87f"));
         });
       },
       "The stored value of P is not a readable number"},
      {"bytes the message codec cannot read",
       [] {
         ControllerFixture f;
         return caughtText([&] {
           DynMessage message(f.controller.descriptor());
           message.mergeFromBuffer(QByteArray::fromHex("0b"));
         });
       },
       ""},
      {"a refusal of the unit, raised in an answer handler and carried out of a coroutine",
       [] {
         UnitFixture f;
         f.unit.setSilent(true);
         cmd::Response refusal;
         refusal.mutable_readconfiguration()->set_segment(5);
         refusal.mutable_readconfiguration()->set_result(cmd::flashWriteError);
         auto pending = f.repository->readConfiguration(SegmentType::valveAdaptation);
         f.unit.sendResponse(refusal);
         auto got = test::runTask(std::move(pending));
         return got.error.value_or(got.ok() ? "(nothing thrown)" : "(not finished)");
       },
       "Error occurred during read configuration"},
      {"an error thrown in a coroutine resumed by the core's wait for the next turn, through the awaiting one",
       [] {
         auto inner = []() -> QCoro::Task<int> {
           co_await timing::laterTurn();
           throw std::runtime_error("the caller's own error");
         };
         auto outer = [inner]() -> QCoro::Task<int> { co_return 1 + co_await inner(); };
         auto got = test::runTask(outer());
         return got.error.value_or("(nothing thrown)");
       },
       "the caller's own error"},
  };
  for (const auto& row : rows) {
    const std::string text = row.run();
    EXPECT_NE(text, "(nothing thrown)") << row.where;
    EXPECT_EQ(text.rfind(row.expected, 0), 0u) << row.where << ": " << text;
  }
}

}  // namespace
}  // namespace oskro
