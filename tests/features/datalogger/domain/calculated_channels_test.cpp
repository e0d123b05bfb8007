/*
 * Checks the calculated-channel helpers and how DataLoggerCubit uses them. It covers name
 * normalisation and the three-step series lookup, the slip formula and how it pairs its three
 * inputs, and the shift-time counter. On the cubit side it covers the fixed catalogue ids of
 * calculated channels, how selected names expand into device channel requests, and calculated
 * series added for file inputs. The helpers build series whose times are written in milliseconds
 * and stored in microseconds.
 */
#include "features/datalogger/domain/calculated_channels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "features/datalogger/domain/data_logger_cubit.h"

using namespace oskro;
using namespace oskro::calculated;

namespace {
LogSeries at(std::initializer_list<std::pair<qint64, double>> samples) {
  LogSeries s;
  for (auto [ms, v] : samples) s.appendReal(ms * 1000, v);
  return s;
}
// Copies the values in sample order so a whole series can be compared with one vector literal.
std::vector<double> values(const LogSeries& s) {
  std::vector<double> out;
  for (qsizetype i = 0; i < s.size(); ++i) out.push_back(s.valueAt(i));
  return out;
}
}  // namespace

// Normalisation drops case, spaces, hyphens and underscores. Each insertion adds a stronger match
// than the one before, showing that exact name beats normalised equality, which beats containment.
TEST(CalculatedChannels, NormalisationAndLookupSteps) {
  EXPECT_EQ(normalizeChannelName("Input Shaft RPM"), "inputshaftrpm");
  EXPECT_EQ(normalizeChannelName("InputShaft-RPM"), "inputshaftrpm");
  SeriesMap m;
  m.insertOrAssign("Gear", at({{0, 1}}));
  // Only containment can match here: normalised "gear" lies inside "gearratio".
  EXPECT_EQ(lookupSeries(m, {"Gear Ratio"}), m.find("Gear"));  // containment step
  m.insertOrAssign("gear_ratio", at({{0, 2}}));
  EXPECT_EQ(lookupSeries(m, {"Gear Ratio"}), m.find("gear_ratio"));  // normalised equality first
  m.insertOrAssign("Gear Ratio", at({{0, 3}}));
  EXPECT_EQ(lookupSeries(m, {"Gear Ratio"}), m.find("Gear Ratio"));  // exact name first
  EXPECT_EQ(lookupSeries(SeriesMap{}, {"x"}), nullptr);
}

// Zero input speed, zero tailshaft speed or a negative ratio each give 0 rather than a division
// result. Equal speeds also give 0, while a NaN input carries NaN through to the output.
TEST(CalculatedChannels, SlipFormulaTable) {
  struct Case {
    double input, tail, ratio, slip;
  };
  const Case cases[] = {{1500, 1000, 1200, 3.0}, {1000, 1000, 1200, 0.0}, {0, 1000, 1200, 0.0},
                        {1500, 0, 1200, 0.0},    {1500, 1000, -1, 0.0}};
  for (const auto& c : cases) {
    SeriesMap m;
    m.insertOrAssign("Input Shaft Speed", at({{10, c.input}}));
    m.insertOrAssign("Tailshaft RPM", at({{10, c.tail}}));
    m.insertOrAssign("GearRatio", at({{10, c.ratio}}));
    computeSlip(m);
    // The slip entry is written even when the result is 0.
    ASSERT_TRUE(m.contains(kSlip));
    EXPECT_DOUBLE_EQ(m.find(kSlip)->valueAt(0), c.slip) << c.input << " " << c.tail << " " << c.ratio;
  }
  SeriesMap nan;
  nan.insertOrAssign("Input Shaft Speed", at({{10, std::nan("")}}));
  nan.insertOrAssign("Tailshaft RPM", at({{10, 1000}}));
  nan.insertOrAssign("GearRatio", at({{10, 1200}}));
  computeSlip(nan);
  EXPECT_TRUE(std::isnan(nan.find(kSlip)->valueAt(0)));
}

// The stamps differ between the series (0/10/20, 1/11 and 2/12/22), so pairing falls back to
// position. The output has as many samples as the shortest input, here 2, and takes the input
// shaft's stamps, so the second one is 10 ms = 10000.
TEST(CalculatedChannels, SlipPairsByTimeElsePositionAndGoesWithoutInputs) {
  SeriesMap m;
  m.insertOrAssign("Input Shaft Speed", at({{0, 1500}, {10, 1500}, {20, 1500}}));
  m.insertOrAssign("Tailshaft Speed", at({{1, 1000}, {11, 1000}}));
  m.insertOrAssign("Gear Ratio", at({{2, 1200}, {12, 1200}, {22, 1200}}));
  computeSlip(m);
  const LogSeries& slip = *m.find(kSlip);
  ASSERT_EQ(slip.size(), 2);  // the shortest series
  EXPECT_EQ(slip.timeAt(1), 10000);
  m.erase("Gear Ratio");
  computeSlip(m);
  // The slip entry left by the earlier call is removed once an input is missing.
  EXPECT_FALSE(m.contains(kSlip));
}

// Each row is (ms, target gear, current gear) with the expected value per sample. In row 1 the
// target changes at 100 and the current gear catches up at 350, so 250 is written there and 0
// elsewhere. In row 2 a new target at 200 restarts the count, giving 300 - 200 = 100. In row 3 the
// gears are rounded (1.4 to 1, 2.5 and 2.6 to 3), so the shift starts at 100 and ends at 150,
// giving 50.
TEST(CalculatedChannels, ShiftTimeTables) {
  struct Case {
    std::vector<std::tuple<qint64, double, double>> pairs;  // ms, target, current
    std::vector<double> expected;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{{0, 1, 1}, {100, 2, 1}, {200, 2, 1}, {350, 2, 2}, {400, 2, 2}}, {0, 0, 0, 250, 0}},
      {{{0, 1, 1}, {100, 2, 1}, {200, 3, 1}, {300, 3, 3}}, {0, 0, 0, 100}},
      {{{0, 1.4, 1}, {100, 2.5, 1}, {150, 2.6, 3}}, {0, 0, 50}},
      // A gear that is not a number gives 0 and keeps the running shift.
      {{{0, 2, 1}, {100, nan, 1}, {300, 2, 2}}, {0, 0, 300}},
  };
  for (const auto& c : cases) {
    SeriesMap m;
    LogSeries target, current;
    for (auto [ms, t, g] : c.pairs) {
      target.appendReal(ms * 1000, t);
      current.appendReal(ms * 1000, g);
    }
    m.insertOrAssign("TargetGear", target);
    m.insertOrAssign("Current Gear", current);
    computeShiftTime(m);
    EXPECT_EQ(values(*m.find(kShiftTime)), c.expected);
    // Shift times are stored as integers, not reals.
    EXPECT_FALSE(m.find(kShiftTime)->isRealAt(0));  // whole milliseconds
  }
}

// The catalogue drops the negative id. For the duplicate id 3, the id-to-name map keeps the later
// name "C", while the name-to-id map keeps both names. Slip and shift time always take 10000 and
// 10001, even when the catalogue itself uses 10000 for another name.
TEST(ChannelCatalogue, IdsNamesAndStableCalculatedIds) {
  DataLoggerCubit h;
  h.setChannelCatalog({{-1, "A", {}}, {3, "B", {}}, {3, "C", {}}});
  std::vector<std::pair<int, QString>> byId(h.channelNameById().begin(), h.channelNameById().end());
  EXPECT_EQ(byId, (std::vector<std::pair<int, QString>>{{3, "C"}, {10000, kSlip}, {10001, kShiftTime}}));
  std::vector<std::pair<QString, int>> byName(h.channelIdByName().begin(), h.channelIdByName().end());
  EXPECT_EQ(byName, (std::vector<std::pair<QString, int>>{{"B", 3}, {"C", 3}, {kSlip, 10000}, {kShiftTime, 10001}}));
  h.setChannelCatalog({{10000, "Clash", {}}, {5, "Input Shaft RPM", {}}});
  EXPECT_EQ(*h.channelIdByName().find(kSlip), 10000);
  EXPECT_EQ(*h.channelIdByName().find(kShiftTime), 10001);
  // Flexible resolution compares normalised names, so case, spaces and hyphens do not matter.
  EXPECT_EQ(h.resolveIdFlexible("input shaft rpm"), 5);
  EXPECT_EQ(h.resolveIdFlexible("InputShaft-RPM"), 5);
  EXPECT_FALSE(h.resolveIdFlexible("nothing"));
  const auto custom = h.getCustomChannels();
  ASSERT_EQ(custom.size(), 2);
  EXPECT_EQ(custom[1].channelId, 10001);
}

// Unknown names add no request. A calculated name expands into its device inputs: shift time into
// Target Gear (5) and CurrentGear (6), slip into Input Shaft RPM (1) and Tailshaft Speed (2).
TEST(ChannelSelection, OrderAndDeviceRequests) {
  DataLoggerCubit h;
  h.setChannelCatalog({{1, "Input Shaft RPM", {}},
                       {2, "Tailshaft Speed", {}},
                       {3, "Gear Ratio", {}},
                       {4, "Oil Temp", {}},
                       {5, "Target Gear", {}},
                       {6, "CurrentGear", {}}});
  const QString p = h.addPlot();
  h.setChannelsForPlot(p, {"Oil Temp", "Unknown"});
  auto ids = h.selectedChannelIdsUnion();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].channelId, 4);
  h.setChannelsForPlot(p, {"Gear Ratio", kSlip, kShiftTime});
  ids = h.selectedChannelIdsUnion();
  std::vector<int> got;
  for (const auto& r : ids) got.push_back(r.channelId);
  // Selected order: the new names sorted by character code ("Gear Ratio", "Shifting...", "Slip%").
  EXPECT_EQ(got, (std::vector<int>{3, 5, 6, 1, 2}));
  // Each request carries the catalogue's own spelling of the channel name.
  EXPECT_EQ(ids[3].name, "Input Shaft RPM");
  h.setChannelsForPlot(p, {"nothing"});
  EXPECT_TRUE(h.selectedChannelIdsUnion().empty());
}

// "c" was already selected, so it stays first. The new names follow in character-code order, where
// "A" (65) sorts before "b" (98).
TEST(ChannelSelection, KeptNamesFirstThenNewSortedByCode) {
  DataLoggerCubit h;
  const QString p = h.addPlot();
  h.setChannelsForPlot(p, {"c"});
  h.setChannelsForPlot(p, {"c", "b", "A"});
  EXPECT_EQ(h.selectedChannelNamesOrdered(), (QStringList{"c", "A", "b"}));
}

// Target and current gear inputs make setFileInputs add the shift-time series at once.
// ensureCalculatedChannels reports true for such inputs and false for a map that feeds no
// calculated channel.
TEST(CalculatedChannels, EnsureOnAFileHolderPublishesOnlyOnChange) {
  DataLoggerCubit h;
  SeriesMap in;
  in.insertOrAssign("Target Gear", at({{0, 1}, {100, 2}}));
  in.insertOrAssign("Current Gear", at({{0, 1}, {100, 1}}));
  h.setFileInputs(in);
  EXPECT_TRUE(h.state().series.contains(kShiftTime));
  EXPECT_TRUE(h.ensureCalculatedChannels());
  DataLoggerCubit none;
  SeriesMap plain;
  plain.insertOrAssign("X", at({{0, 1}}));
  none.setFileInputs(plain);
  EXPECT_FALSE(none.ensureCalculatedChannels());
}
