/*
 * Tests PlotSpec's JSON form and reader, the JSON of log samples and channels, and
 * DataLoggerCubit's own perspective import and export. PlotSpec::fromJson returns an empty
 * optional when a field has the wrong type. The holder's import skips such plots one by one and
 * renormalises the ratios of the plots it keeps.
 */
#include "features/datalogger/domain/plot_spec.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "features/datalogger/domain/data_logger_cubit.h"

using namespace oskro;
using Json = nlohmann::ordered_json;

TEST(PlotSpec, JsonKeysInOrderAndChannelsComparedAsSet) {
  const PlotSpec p{"plot-1", "Plot 1", {}, 1.0, ""};
  // Keys come out in declaration order, and a ratio of 1 is written as 1.0.
  EXPECT_EQ(p.toJson().dump(), R"({"id":"plot-1","title":"Plot 1","selectedChannels":[],"ratio":1.0,"lastFilter":""})");
  // Equality ignores channel order but not channel content.
  PlotSpec a{"p", "t", {"A", "B"}, 0.5, "f"}, b{"p", "t", {"B", "A"}, 0.5, "f"};
  EXPECT_EQ(a, b);
  b.selectedChannels = {"B"};
  EXPECT_NE(a, b);
}

TEST(PlotSpec, FromJsonCases) {
  struct Case {
    const char* json;
    bool reads;
    double ratio;
    QStringList channels;
  };
  // An absent or null ratio gives 0.33, and null fields count as absent. Duplicate channels are
  // dropped, keeping first-seen order, and an integer ratio is accepted. A present field of the
  // wrong type rejects the whole plot.
  const Case cases[] = {
      {R"({"id":"a","title":"T"})", true, 0.33, {}},
      {R"({"id":"a","title":"T","ratio":null,"selectedChannels":null,"lastFilter":null})", true, 0.33, {}},
      {R"({"id":"a","title":"T","ratio":2,"selectedChannels":["x","y","x"]})", true, 2.0, {"x", "y"}},
      {R"({"title":"T"})", false, 0, {}},
      {R"({"id":5,"title":"T"})", false, 0, {}},
      {R"({"id":"a","title":"T","selectedChannels":["x",1]})", false, 0, {}},
      {R"({"id":"a","title":"T","selectedChannels":"x"})", false, 0, {}},
      {R"({"id":"a","title":"T","ratio":"0.5"})", false, 0, {}},
      {R"({"id":"a","title":"T","lastFilter":3})", false, 0, {}},
      {R"([1])", false, 0, {}},
  };
  for (const auto& c : cases) {
    const auto p = PlotSpec::fromJson(Json::parse(c.json));
    EXPECT_EQ(p.has_value(), c.reads) << c.json;
    // Ratio and channels are compared only for plots expected to read.
    if (p && c.reads) {
      EXPECT_EQ(p->ratio, c.ratio) << c.json;
      EXPECT_EQ(p->selectedChannels, c.channels) << c.json;
    }
  }
}

TEST(LogModelsJson, SampleAndChannel) {
  // Sample times are microseconds since the epoch, built from a local time; the JSON writes that
  // local time with milliseconds.
  const qint64 t = QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 6)).toMSecsSinceEpoch() * 1000;
  EXPECT_EQ(logSampleToJson({t, false, qint64{7}}).dump(), R"({"t":"2023-01-02T03:04:05.006","v":7})");
  EXPECT_EQ(logChannelToJson({3, "A", LogSeries{{t, false, 2.5}}}).dump(),
            R"({"channelId":3,"name":"A","logs":[{"t":"2023-01-02T03:04:05.006","v":2.5}]})");
}

// The holder's perspective: what is read, what is skipped, and when nothing changes.
TEST(HolderPerspective, ImportReadsPlotsAndOrderStepByStep) {
  DataLoggerCubit h;
  h.addPlot();
  const auto before = h.state();
  for (const char* bad : {"not json", "[1,2]", R"({"order":["a"]})", R"({"plots":{}})"}) {
    h.importPerspective(bad);
    EXPECT_EQ(h.state(), before) << bad;
  }
  // Entry 5, the entry without an id, and b (a numeric channel) are skipped, leaving a and c.
  // Version 7 is not rejected, and order items of any type become text.
  h.importPerspective(
      R"({"version":7,"plots":[{"id":"a","title":"A"},5,{"title":"no id"},{"id":"b","title":"B","selectedChannels":[1]},{"id":"c","title":"C"}],"order":["x",5,1.5,null]})");
  ASSERT_EQ(h.state().plots.size(), 2);
  EXPECT_EQ(h.state().plots[0].id, "a");
  EXPECT_EQ(h.state().plots[1].id, "c");
  // Both kept plots default to 0.33 and are renormalised to sum to 1: 0.33 / 0.66 = 0.5.
  EXPECT_EQ(h.state().plots[0].ratio, 0.5);
  EXPECT_EQ(h.state().order, (QStringList{"x", "5", "1.5", "null"}));
  // Empty plot list removes every plot; an order that is not a list keeps the order.
  h.importPerspective(R"({"plots":[],"order":"x"})");
  EXPECT_TRUE(h.state().plots.isEmpty());
  EXPECT_EQ(h.state().order.size(), 4);
}

TEST(HolderPerspective, ExportWritesVersionOnePlotsRenormalisedAndOrder) {
  DataLoggerCubit h;
  // Ratios 1 and 3 are written as 1/4 = 0.25 and 3/4 = 0.75.
  h.importPerspective(R"({"plots":[{"id":"a","title":"A","ratio":1},{"id":"b","title":"B","ratio":3}],"order":["z"]})");
  EXPECT_EQ(h.exportPerspective().toStdString(),
            R"({"version":1,"plots":[{"id":"a","title":"A","selectedChannels":[],"ratio":0.25,"lastFilter":""},)"
            R"({"id":"b","title":"B","selectedChannels":[],"ratio":0.75,"lastFilter":""}],"order":["z"]})");
  // A version 2 document reads the same plots and order.
  DataLoggerCubit other;
  Json doc = Json::parse(h.exportPerspective().toStdString());
  doc["version"] = 2;
  doc["liveTabs"] = Json::array();
  other.importPerspective(QString::fromStdString(doc.dump()));
  EXPECT_EQ(other.state().plots, h.state().plots);
  EXPECT_EQ(other.state().order, h.state().order);
}
