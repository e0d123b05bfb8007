// The I/O settings and controller pages on a large configuration (offscreen): building
// each tab of the I/O page (target: under 100 ms each), the controller page, and one
// packet of live values reaching 300 device rows' badges (target: under 1 ms, below 6 % of
// a core at 60 Hz; only badges whose text changes repaint).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/controller_settings/presentation/controller_page.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/parameter_tree/domain/live_packet_feed.h"
#include "features/parameter_tree/presentation/live_value_badge.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/device_kinds.h"

namespace oskro {
namespace {

constexpr int kInputs = 200;
constexpr int kOutputs = 100;
constexpr int kNetworks = 8;
constexpr int kSignals = 300;

std::shared_ptr<ConfigDeserialize> largeConfiguration() {
  auto config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  CanbusFactory& can = config->canbusFactory();
  for (int n = 1; n <= kNetworks; ++n) {
    auto network = can.createCanbusNetwork();
    network->setPin(n);
    model.addDevice(std::move(network));
  }
  const int kinds[] = {0, 2, 3, 5, 6, 7, 8, 11, 12, 13, 15, 16, 17};
  for (int i = 0; i < kInputs; ++i) model.addDevice(createInputKind(kinds[i % std::size(kinds)], model));
  for (int s = 0; s < kSignals; ++s) {
    auto signal = can.createCanbusInput();
    signal->setPin(1 + s % kNetworks);
    model.addDevice(std::move(signal));
  }
  const int outputKinds[] = {0, 1, 3, 4, 10};
  for (int j = 0; j < kOutputs; ++j) model.addDevice(createOutputKind(outputKinds[j % std::size(outputKinds)], model));
  // A controller with long sections: 4 sections of 60 parameters, a quarter of them groups.
  QByteArray sections;
  for (int s = 0; s < 4; ++s) {
    QByteArray fields;
    for (int i = 0; i < 60; ++i) {
      if (!fields.isEmpty()) fields += ',';
      fields += i % 4 == 3 ? R"({"name": "G)" + QByteArray::number(i) + R"(", "type": "group", "fields": [{"name": "v", "type": "int"}, {"name": "in", "type": "input"}]})"
                           : R"({"name": "P)" + QByteArray::number(i) + R"(", "type": ")" + (i % 2 ? "int" : "input") + "\"}";
    }
    if (!sections.isEmpty()) sections += ',';
    sections += R"({"name": "Section )" + QByteArray::number(s) + R"(", "type": "group", "fields": [)" + fields + "]}";
  }
  auto controller = std::make_shared<JsonController>(model, config->autoConnect(), 1, true);
  controller->loadDefinitionText(R"({"name": "Shift", "fields": [)" + sections + "]}");
  config->controllerFactory().controllers().push_back(controller);
  return config;
}

struct Pages {
  ConfigurationCubit cubit;
  std::shared_ptr<ConfigDeserialize> config = largeConfiguration();
  Pages() { cubit.updateConfig(config); }
};

Pages& pages() {
  static Pages p;
  return p;
}

void BM_IoSettingsTab(benchmark::State& state) {
  IoSettingsScreen screen(&pages().cubit);
  screen.resize(1200, 800);
  screen.show();
  const int tab = static_cast<int>(state.range(0));
  for (auto _ : state) {
    screen.deviceTree()->selectTab(tab);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_IoSettingsTab)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_ControllerPage(benchmark::State& state) {
  ControllerPage page(&pages().cubit, nullptr);
  page.resize(1200, 800);
  page.show();
  QApplication::processEvents();
  for (auto _ : state) {
    page.treeView()->rebuild();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ControllerPage)->Unit(benchmark::kMillisecond);

// range(0): 1 when every value changes (every badge repaints), 0 when the values stay
// (no badge repaints: the cost of the look-ups alone).
void BM_BadgesOnePacket(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  LivePacketFeed feed;
  QWidget host;
  std::vector<LiveValueBadge*> badges;
  // Side by side as on the pages, 10 to a row: badges stacked on one spot would make the
  // toolkit clip each against all others, a cost no screen has.
  for (int i = 0; i < 300; ++i) {
    auto* badge = new LiveValueBadge(i, &feed, &host);
    badge->setGeometry((i % 10) * 64, (i / 10) * 26, 60, 22);
    badges.push_back(badge);
  }
  host.resize(640, 780);
  host.show();
  QApplication::processEvents();
  int round = 0;
  for (auto _ : state) {
    auto packet = std::make_shared<DataLoggerDataModel>();
    packet->data.reserve(300);
    for (int i = 0; i < 300; ++i) packet->data.push_back({i, (i + round) % 1000});
    if (changing) ++round;
    feed.setPacket(packet);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_BadgesOnePacket)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace oskro

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
