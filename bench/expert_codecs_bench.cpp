// The expert tools' work on the UI thread: decoding a 256 KiB segment into its report and JSON
// form, its hex dump, and the comparison of two large configurations that differ in a few
// places. Each should take well under 100 ms.

#include <benchmark/benchmark.h>

#include "config_maps.pb.h"
#include "features/expert_mode/domain/config_diff_builder.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"

using namespace oskro;

namespace {

// As large as the codec benchmark's configuration: 200 inputs, 100 outputs, 8 CAN buses with
// frames, and maps of 32 x 32 cells, until the image reaches `bytes`.
config::ConfigData largeConfig(qsizetype bytes) {
  // The fixed inputs, outputs and buses come first; maps are then appended until the image is
  // large enough.
  config::ConfigData c;
  c.set_version(1);
  c.set_zozno("ZOZ-BENCH");
  for (int i = 0; i < 200; ++i) {
    auto* in = c.add_inputs();
    in->set_id(i + 1);
    in->set_dataloggerchannel(i);
    in->set_type(i % 20);
    in->set_pin(static_cast<unsigned>(i % 40));
    in->set_alias("Input " + std::to_string(i));
    in->set_config(std::string(24, static_cast<char>(i)));
    in->set_minvalue(-100.5f);
    in->set_maxvalue(1000.25f);
  }
  for (int i = 0; i < 100; ++i) {
    auto* out = c.add_outputs();
    out->set_id(i + 1);
    out->set_type(i % 11);
    out->set_alias("Output " + std::to_string(i));
    out->set_config(std::string(16, static_cast<char>(i)));
  }
  for (int b = 0; b < 8; ++b) {
    auto* bus = c.add_canbus();
    bus->set_canbusid(b + 1);
    bus->set_baudrate(500);
    for (int f = 0; f < 20; ++f) bus->add_standardinputframes()->set_messageid(0x100 + f);
  }
  // Re-serializes the whole message each round and stops once its size plus 8 reaches `bytes`.
  // Each added map makes the image grow by one serialized 32 x 32 grid.
  for (int m = 0; std::string(c.SerializeAsString()).size() + 8 < static_cast<size_t>(bytes); ++m) {
    config::Map3D grid;
    for (int x = 0; x < 32; ++x) grid.add_x(x * 100);
    for (int y = 0; y < 32; ++y) grid.add_y(y * 50);
    // Values stay within -2000 to 1999, and the map index shifts them so no two maps hold the same
    // cells.
    for (int v = 0; v < 32 * 32; ++v) grid.add_values((v * 37 + m) % 4000 - 2000);
    auto* map = c.add_maps();
    map->set_id(m + 1);
    map->set_alias("map" + std::to_string(m));
    map->set_maptunerid(m);
    map->set_config(grid.SerializeAsString());
  }
  return c;
}

// Built once on first use and shared by both benchmarks, so the costly construction is never
// inside a timed loop.
const QByteArray& largeImage() {
  static const QByteArray image = serializeSegment(largeConfig(256 * 1024));
  return image;
}

void BM_DeserializeSegment(benchmark::State& state) {
  const QByteArray& image = largeImage();
  for (auto _ : state) {
    SegmentDecodeResult result = deserializeSegment(SegmentType::config, image);
    benchmark::DoNotOptimize(result.text.size());
  }
  // Lets the library report throughput in bytes per second next to the time per decode.
  state.SetBytesProcessed(state.iterations() * image.size());
  state.counters["image_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_DeserializeSegment)->Unit(benchmark::kMillisecond);

void BM_SegmentToHexDump(benchmark::State& state) {
  const QByteArray& image = largeImage();
  for (auto _ : state) benchmark::DoNotOptimize(segmentToHexDump(image).size());
  state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_SegmentToHexDump)->Unit(benchmark::kMillisecond);

void BM_DiffBuilderFewChanges(benchmark::State& state) {
  const ConfigSource a{"a", largeConfig(256 * 1024), std::nullopt};
  ConfigSource b = a;
  b.config.mutable_inputs(10)->set_alias("changed");
  b.config.mutable_outputs(50)->set_minvalue(3.5f);
  config::Map3D grid;
  // A map's cells live inside its serialized `config` bytes, so changing one cell takes a parse, a
  // set and a re-serialization.
  grid.ParseFromString(b.config.maps(3).config());
  grid.set_values(100, 1);
  b.config.mutable_maps(3)->set_config(grid.SerializeAsString());
  // Dropping the last input adds a removal to the value changes above.
  b.config.mutable_inputs()->RemoveLast();
  size_t found = 0;
  for (auto _ : state) {
    auto diffs = ConfigDiffBuilder(a, b).build();
    found = diffs.size();
    benchmark::DoNotOptimize(found);
  }
  // Taken from the last iteration; every iteration diffs the same pair.
  state.counters["differences"] = static_cast<double>(found);
}
BENCHMARK(BM_DiffBuilderFewChanges)->Unit(benchmark::kMillisecond);

}  // namespace
