/*
 * Checks live-data alert rules: how thresholds, conditions and messages are written; evaluation of
 * rules against one packet; the compact JSON encoding and the tolerant decoding of the rules file;
 * and LiveDataAlertCubit. The cubit loads a unit's rules from the file store by serial, evaluates
 * packets, saves every edit and publishes each state. The AlertRulesOfAUnit fixture roots the
 * standard folders in a temporary directory and wraps the real file store so it can count loads
 * and saves. Tests can then see when the file is read or written, including when unit changes and
 * edits overlap.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <set>

#include "core/platform/standard_folders.h"
#include "core/storage/storage_paths.h"
#include "features/live_data/data/live_data_alert_file_store.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/domain/live_data_alert_evaluator.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::waitUntil;

namespace {

// A NaN threshold is used for rules that can never hold and for the "NaN" text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rules are enabled and named "Oil" unless a test says otherwise.
LiveDataAlertRule rule(QString id, int channel, LiveDataAlertOperator op, double threshold, bool enabled = true,
                       QString name = "Oil") {
  return LiveDataAlertRule{std::move(id), channel, std::move(name), op, threshold, enabled};
}

DataLoggerDataModel packetOf(std::vector<std::pair<std::optional<int>, int>> values) {
  DataLoggerDataModel p;
  for (auto [id, v] : values) p.data.push_back(LogValue{id, v});
  return p;
}

std::vector<QString> idsOf(const std::vector<LiveDataActiveAlert>& alerts) {
  std::vector<QString> out;
  for (const auto& a : alerts) out.push_back(a.rule.id);
  return out;
}

std::vector<QString> idsOf(const std::vector<LiveDataAlertRule>& rules) {
  std::vector<QString> out;
  for (const auto& r : rules) out.push_back(r.id);
  return out;
}

}  // namespace

TEST(LiveDataAlertTexts, NumbersConditionsAndMessages) {
  const std::pair<double, const char*> numbers[] = {
      {5.0, "5"}, {2.5, "2.50"}, {-0.125, "-0.13"}, {100, "100"}, {1e15, "1000000000000000"}, {kNaN, "NaN"}};
  for (auto [value, text] : numbers) EXPECT_EQ(formatAlertNumber(value), text) << value;

  const auto oil = rule("r", 1, LiveDataAlertOperator::greaterThan, 100.0);
  EXPECT_EQ(oil.conditionText(), "Oil > 100");
  EXPECT_EQ((LiveDataActiveAlert{oil, 120}.message()), "Oil: 120 > 100");
  EXPECT_EQ(rule("r", 1, LiveDataAlertOperator::lessThanOrEqual, 2.5).conditionText(), "Oil <= 2.50");
  EXPECT_EQ(rule("r", 1, LiveDataAlertOperator::lessThan, kNaN).conditionText(), "Oil < NaN");

  // Names are matched in exact case. "LessThan" and a missing name both fall back to
  // greaterThanOrEqual.
  EXPECT_EQ(operatorFromName(QString("lessThan")), LiveDataAlertOperator::lessThan);
  EXPECT_EQ(operatorFromName(QString("LessThan")), LiveDataAlertOperator::greaterThanOrEqual);
  EXPECT_EQ(operatorFromName(std::nullopt), LiveDataAlertOperator::greaterThanOrEqual);
  EXPECT_EQ(toString(LiveDataAlertOperator::greaterThan), "LiveDataAlertOperator.greaterThan");
  EXPECT_EQ(operatorSymbol(LiveDataAlertOperator::greaterThanOrEqual) + " " +
                operatorLabel(LiveDataAlertOperator::greaterThanOrEqual),
            ">= greater or equal");
}

TEST(LiveDataAlertEvaluation, RulesHoldOnTheLatestPacketOnly) {
  using Op = LiveDataAlertOperator;
  struct Case {
    const char* name;
    std::vector<LiveDataAlertRule> rules;
    DataLoggerDataModel packet;
    std::vector<QString> active;
  };
  // The cases show the rules: >= fires at its threshold; an unlabelled value never matches;
  // disabled and NaN rules never fire; at 10 only <= holds. Alerts follow rule order, not packet
  // order. A repeated id takes its later value, so 50 then 5 gives 5, which is not above 10.
  const Case cases[] = {
      {"at the threshold", {rule("a", 4, Op::greaterThanOrEqual, 100)}, packetOf({{4, 100}}), {"a"}},
      {"below it", {rule("a", 4, Op::greaterThanOrEqual, 100)}, packetOf({{4, 99}}), {}},
      {"channel absent", {rule("a", 4, Op::greaterThanOrEqual, 100)}, packetOf({{5, 500}, {std::nullopt, 500}}), {}},
      {"disabled", {rule("a", 4, Op::greaterThan, 0, false)}, packetOf({{4, 1}}), {}},
      {"not a number", {rule("a", 4, Op::lessThan, kNaN), rule("b", 4, Op::greaterThan, kNaN)}, packetOf({{4, 1}}),
       {}},
      {"strict bounds",
       {rule("gt", 4, Op::greaterThan, 10), rule("lt", 4, Op::lessThan, 10), rule("le", 4, Op::lessThanOrEqual, 10)},
       packetOf({{4, 10}}),
       {"le"}},
      {"several on one channel, rule order",
       {rule("z", 4, Op::lessThan, 50), rule("x", 7, Op::greaterThan, 0), rule("y", 4, Op::greaterThan, -1)},
       packetOf({{7, 1}, {4, 2}}),
       {"z", "x", "y"}},
      {"later value of a repeated id", {rule("a", 4, Op::greaterThan, 10)}, packetOf({{4, 50}, {4, 5}}), {}},
      {"real threshold", {rule("a", 4, Op::greaterThan, 2.5)}, packetOf({{4, 3}}), {"a"}},
      {"empty packet", {rule("a", 4, Op::lessThan, 10)}, packetOf({}), {}},
  };
  LiveDataAlertEvaluator evaluator;
  for (const Case& c : cases) {
    const auto alerts = evaluator.evaluate(c.packet, c.rules);
    EXPECT_EQ(idsOf(alerts), c.active) << c.name;
  }
  // An alert carries the value that triggered it.
  const auto alerts = evaluator.evaluate(packetOf({{4, 120}}), {rule("a", 4, Op::greaterThan, 100)});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].value, 120);
}

TEST(LiveDataAlertFile, EncodesCompactlyWithItsKeyOrder) {
  const std::vector<LiveDataAlertRule> rules{
      rule("4-1700000000000000", 4, LiveDataAlertOperator::greaterThan, 100, true, "Öl \"A\""),
      rule("5-2", 5, LiveDataAlertOperator::lessThanOrEqual, -2.5, false, "B")};
  const QString text = encodeAlertRules(rules);
  // Keys keep a fixed order, thresholds always carry a decimal (100.0), quotes are escaped and
  // non-ASCII text is kept as it is.
  EXPECT_EQ(text,
            "{\"version\":1,\"rules\":[{\"id\":\"4-1700000000000000\",\"channelId\":4,\"channelName\":\"Öl \\\"A\\\"\","
            "\"operator\":\"greaterThan\",\"threshold\":100.0,\"enabled\":true},{\"id\":\"5-2\",\"channelId\":5,"
            "\"channelName\":\"B\",\"operator\":\"lessThanOrEqual\",\"threshold\":-2.5,\"enabled\":false}]}");
  EXPECT_EQ(encodeAlertRules({}), "{\"version\":1,\"rules\":[]}");

  const auto back = decodeAlertRules(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].channelName, "Öl \"A\"");
  EXPECT_EQ(back[1].op, LiveDataAlertOperator::lessThanOrEqual);
  EXPECT_EQ(back[1].threshold, -2.5);
  EXPECT_FALSE(back[1].enabled);
  // Encoding the decoded rules gives back the same text, byte for byte.
  EXPECT_EQ(encodeAlertRules(back), text);

  // A NaN threshold cannot be written, so the encoding throws instead of producing a file.
  EXPECT_THROW(encodeAlertRules({rule("x", 1, LiveDataAlertOperator::lessThan, kNaN)}), AlertRulesFormatError);
}

TEST(LiveDataAlertFile, LoadingIsTolerant) {
  struct Case {
    const char* name;
    const char* json;
    std::vector<QString> ids;  // of the rules kept
  };
  // A file whose top level or rules field is not the expected shape gives no rules. Empty ids and
  // negative or missing channels drop the rule, while channel 0 is kept. Items that are not
  // objects are skipped, and a numeric id becomes text.
  const Case cases[] = {
      {"top level list", R"([{"id":"a","channelId":1}])", {}},
      {"rules not a list", R"({"rules":{"id":"a"}})", {}},
      {"no rules", R"({"version":1})", {}},
      {"empty id dropped", R"({"rules":[{"id":"","channelId":3},{"id":"b","channelId":3}]})", {"b"}},
      {"negative or missing channel dropped", R"({"rules":[{"id":"a","channelId":-1},{"id":"b"},{"id":"c","channelId":0}]})", {"c"}},
      {"non-objects skipped", R"({"rules":[1,"x",null,[],{"id":"d","channelId":2}]})", {"d"}},
      {"id that is a number", R"({"rules":[{"id":5,"channelId":2}]})", {"5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(idsOf(decodeAlertRules(QString(c.json))), c.ids) << c.name;

  const auto rules = decodeAlertRules(QString(
      R"({"rules":[{"id":"a","channelId":3.9,"operator":"between","threshold":null,"enabled":0},)"
      R"({"id":"b","channelId":1e12,"operator":"lessThan","threshold":7,"enabled":false},)"
      R"({"id":"c","channelId":2,"channelName":null,"enabled":null}]})"));
  ASSERT_EQ(rules.size(), 3u);
  // 3.9 is cut to 3, and 1e12 is clamped to the int maximum. An unknown operator becomes
  // greaterThanOrEqual, and a null threshold becomes 0. An "enabled" that is not a boolean becomes
  // true, and a null name becomes empty.
  EXPECT_EQ(rules[0].channelId, 3);
  EXPECT_EQ(rules[0].op, LiveDataAlertOperator::greaterThanOrEqual);
  EXPECT_EQ(rules[0].threshold, 0.0);
  EXPECT_TRUE(rules[0].enabled);
  EXPECT_EQ(rules[1].channelId, std::numeric_limits<int>::max());
  EXPECT_EQ(rules[1].op, LiveDataAlertOperator::lessThan);
  EXPECT_FALSE(rules[1].enabled);
  EXPECT_EQ(rules[2].channelName, "");
  EXPECT_TRUE(rules[2].enabled);

  // A number field that is no number, a number beyond the reals, or text that is no JSON, fails
  // the whole file.
  for (const char* bad : {R"({"rules":[{"id":"a","channelId":"3"}]})", R"({"rules":[{"id":"a","channelId":1,"threshold":"5"}]})",
                          R"({"rules":[{"id":"a","channelId":1,"threshold":1e400}]})", R"({"rules":[)", "", "\xff"}) {
    // The raw-bytes overload is used, so empty input and bytes that are not valid text also throw.
    EXPECT_THROW(decodeAlertRules(QByteArray(bad)), AlertRulesFormatError) << bad;
  }
}

namespace {

// The real file store, counting its calls.
class CountingStore final : public LiveDataAlertFileStore {
 public:
  QCoro::Task<std::vector<LiveDataAlertRule>> load(QString serial) override {
    ++loads;
    // Counts the call and then delegates to the real store, so the files on disk are real.
    co_return co_await LiveDataAlertFileStore::load(serial);
  }
  QCoro::Task<> save(QString serial, std::vector<LiveDataAlertRule> rules) override {
    ++saves;
    co_await LiveDataAlertFileStore::save(serial, std::move(rules));
  }
  int loads = 0;
  int saves = 0;
};

class AlertRulesOfAUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    setDeviceSerialSource(nullptr);
    QObject::connect(&cubit, &LiveDataAlertCubit::stateChanged,
                     [this](const LiveDataAlertState& s) { states.push_back(s); });
  }
  void TearDown() override { platform::setStandardFolders(nullptr); }

  // Rules files sit under the rooted documents folder, in a fixed folder, then the serial, then
  // alerts/live_data_alerts.json.
  QString fileOf(const QString& serial) const {
    return root.path() + "/documents/Tarnwick/" + serial + "/alerts/live_data_alerts.json";
  }
  void writeFile(const QString& serial, const QByteArray& content) {
    QDir().mkpath(QFileInfo(fileOf(serial)).path());
    QFile f(fileOf(serial));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  QByteArray readFile(const QString& serial) const {
    QFile f(fileOf(serial));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Declared first, so the temporary directory outlives the cubit and the store that write into
  // it.
  QTemporaryDir root;
  std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
  LiveDataAlertCubit cubit{store};
  std::vector<LiveDataAlertState> states;
};

}  // namespace

TEST_F(AlertRulesOfAUnit, LoadEditSaveAndDrop) {
  writeFile("ZOZ1", R"({"version":1,"rules":[{"id":"a","channelId":4,"channelName":"Oil","operator":"greaterThanOrEqual","threshold":100.0}]})");
  runTask(cubit.loadForDevice(QString("ZOZ1")));
  // A load publishes two states: not loaded, then loaded. A rule with no "enabled" key comes in
  // enabled.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[0].loaded);
  EXPECT_TRUE(states[1].loaded);
  ASSERT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"a"}));
  EXPECT_TRUE(cubit.state().rules[0].enabled);

  // The same unit again reads nothing.
  runTask(cubit.loadForDevice(QString("ZOZ1")));
  // Loading the same serial again neither reads the file nor publishes a state.
  EXPECT_EQ(store->loads, 1);
  EXPECT_EQ(states.size(), 2u);

  // The value 100 meets the >= 100 rule; the next packet lacks channel 4, so the alert ends.
  cubit.evaluate(packetOf({{4, 100}}));
  EXPECT_EQ(cubit.state().activeCount(), 1);
  cubit.evaluate(packetOf({{5, 100}}));  // the channel is missing: the alert ends
  EXPECT_EQ(cubit.state().activeCount(), 0);
  cubit.evaluate(packetOf({{4, 150}}));

  // Editing: the new state comes first, then the file has the new list.
  runTask(cubit.addRule(rule("b", 5, LiveDataAlertOperator::lessThan, 2.5, true, "Speed")));
  EXPECT_EQ(cubit.state().activeCount(), 1);
  EXPECT_EQ(readFile("ZOZ1"),
            R"({"version":1,"rules":[{"id":"a","channelId":4,"channelName":"Oil","operator":"greaterThanOrEqual","threshold":100.0,"enabled":true},)"
            R"({"id":"b","channelId":5,"channelName":"Speed","operator":"lessThan","threshold":2.5,"enabled":true}]})");
  runTask(cubit.updateRule(cubit.state().rules[0].copyWith(false)));
  // Disabling a rule leaves its alert active until the next evaluate.
  EXPECT_EQ(cubit.state().activeCount(), 1);  // until the next packet
  EXPECT_FALSE(cubit.state().rules[0].enabled);
  cubit.evaluate(packetOf({{4, 150}}));
  EXPECT_EQ(cubit.state().activeCount(), 0);
  runTask(cubit.updateRule(cubit.state().rules[0].copyWith(true)));
  cubit.evaluate(packetOf({{4, 150}, {5, 1}}));
  EXPECT_EQ(cubit.state().activeCount(), 2);
  // Removing a rule drops its alert at once, without waiting for a packet.
  runTask(cubit.removeRule("a"));  // its alert goes at once
  EXPECT_EQ(idsOf(cubit.state().activeAlerts), (std::vector<QString>{"b"}));
  EXPECT_EQ(decodeAlertRules(readFile("ZOZ1")).size(), 1u);
  EXPECT_FALSE(cubit.state().saveFailure.has_value());

  // Disconnect: no rules, loaded, no unit; edits stay in memory.
  runTask(cubit.loadForDevice(std::nullopt));
  EXPECT_TRUE(cubit.state().rules.empty());
  EXPECT_TRUE(cubit.state().loaded);
  runTask(cubit.addRule(rule("c", 1, LiveDataAlertOperator::lessThan, 1)));
  // The four saves are the add of "b", the two updates and the remove. The add made with no unit
  // loaded writes nothing.
  EXPECT_EQ(store->saves, 4);
  // Reconnecting the same unit reads its file again.
  runTask(cubit.loadForDevice(QString("ZOZ1")));
  EXPECT_EQ(store->loads, 2);
  EXPECT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"b"}));
}

// A file that is not JSON or has a bad field loads as no rules and is never rewritten. A serial
// with no file loads without creating one.
TEST_F(AlertRulesOfAUnit, UnreadableFilesLoadAsNoRulesAndStayUntouched) {
  for (const QByteArray& content : {QByteArray("{not json"), QByteArray(R"({"rules":[{"id":"a","channelId":"4"}]})")}) {
    writeFile("ZOZ2", content);
    runTask(cubit.loadForDevice(QString("ZOZ2")));
    EXPECT_TRUE(cubit.state().loaded);
    EXPECT_TRUE(cubit.state().rules.empty());
    EXPECT_EQ(readFile("ZOZ2"), content);
    runTask(cubit.loadForDevice(std::nullopt));
  }
  runTask(cubit.loadForDevice(QString("NOFILE")));
  EXPECT_TRUE(cubit.state().rules.empty());
  EXPECT_FALSE(QFile::exists(fileOf("NOFILE")));
}

// While B is loading, the cubit still shows A's rules and is not loaded. An edit made then must
// reach neither A's file nor B's, and the rules read from B replace it.
TEST_F(AlertRulesOfAUnit, OneUnitsRulesNeverLandInAnotherUnitsFile) {
  writeFile("UNITA", encodeAlertRules({rule("a1", 1, LiveDataAlertOperator::greaterThan, 1)}).toUtf8());
  writeFile("UNITB", encodeAlertRules({rule("b1", 2, LiveDataAlertOperator::greaterThan, 2)}).toUtf8());
  runTask(cubit.loadForDevice(QString("UNITA")));
  ASSERT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"a1"}));

  // Unit A is left for B while A's rules are still on show; an edit meanwhile must not be
  // written into B's file.
  auto loadingB = cubit.loadForDevice(QString("UNITB"));
  EXPECT_FALSE(cubit.state().loaded);
  runTask(cubit.addRule(rule("x", 3, LiveDataAlertOperator::greaterThan, 3)));
  runTask(std::move(loadingB));
  EXPECT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"b1"}));
  EXPECT_EQ(idsOf(decodeAlertRules(readFile("UNITB"))), (std::vector<QString>{"b1"}));
  EXPECT_EQ(idsOf(decodeAlertRules(readFile("UNITA"))), (std::vector<QString>{"a1"}));

  // A load of A that finishes after the unit changed (A, then none, then B) is dropped.
  runTask(cubit.loadForDevice(std::nullopt));
  states.clear();
  // A finishes after the unit has been changed to none and then to B. No published state may ever
  // show A's rule, and the cubit ends on UNITB, loaded.
  auto loadingA = cubit.loadForDevice(QString("UNITA"));
  runTask(cubit.loadForDevice(std::nullopt));
  auto loadingB2 = cubit.loadForDevice(QString("UNITB"));
  runTask(std::move(loadingA));
  runTask(std::move(loadingB2));
  for (const auto& s : states) {
    for (const auto& r : s.rules) EXPECT_NE(r.id, "a1") << s.toString().toStdString();
  }
  EXPECT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"b1"}));
  EXPECT_EQ(cubit.deviceSerial(), QString("UNITB"));
  EXPECT_TRUE(cubit.state().loaded);
}

// Three edits are started before any is awaited. The file must end with the last list, and saves
// may be merged, so there are at most three.
TEST_F(AlertRulesOfAUnit, QuickEditsEndWithTheLastListAndFailedSavesAreShown) {
  runTask(cubit.loadForDevice(QString("ZOZ3")));
  auto e1 = cubit.addRule(rule("1", 1, LiveDataAlertOperator::greaterThan, 1));
  auto e2 = cubit.addRule(rule("2", 2, LiveDataAlertOperator::greaterThan, 2));
  auto e3 = cubit.removeRule("1");
  runTask(std::move(e1));
  runTask(std::move(e2));
  runTask(std::move(e3));
  EXPECT_EQ(idsOf(decodeAlertRules(readFile("ZOZ3"))), (std::vector<QString>{"2"}));
  EXPECT_LE(store->saves, 3);

  // A threshold no file can hold is refused.
  runTask(cubit.addRule(rule("inf", 1, LiveDataAlertOperator::greaterThan, std::numeric_limits<double>::infinity())));
  EXPECT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"2"}));
  EXPECT_TRUE(cubit.state().saveFailure.has_value());

  // The unit's "alerts" folder cannot be made: the edit stays in memory, the failure is shown.
  QDir().mkpath(root.path() + "/documents/Tarnwick/ZOZ4");
  QFile blocker(root.path() + "/documents/Tarnwick/ZOZ4/alerts");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  runTask(cubit.loadForDevice(QString("ZOZ4")));
  runTask(cubit.addRule(rule("q", 1, LiveDataAlertOperator::greaterThan, 1)));
  EXPECT_EQ(idsOf(cubit.state().rules), (std::vector<QString>{"q"}));
  ASSERT_TRUE(cubit.state().saveFailure.has_value());
  EXPECT_FALSE(cubit.state().saveFailure->isEmpty());
  // The next successful edit clears it.
  blocker.remove();
  // Updating rule "q" by its id with a successful save clears the failure and writes threshold 5.
  runTask(cubit.updateRule(rule("q", 1, LiveDataAlertOperator::greaterThan, 5)));
  EXPECT_FALSE(cubit.state().saveFailure.has_value());
  EXPECT_EQ(decodeAlertRules(readFile("ZOZ4")).at(0).threshold, 5.0);
}

// Rules made in one burst (well within a millisecond of each other) each get their own id:
// the channel id, "-" and the wall clock in microseconds, never one the list already holds.
TEST_F(AlertRulesOfAUnit, NewRulesMadeInABurstHaveDistinctIds) {
  // Milliseconds times 1000 gives a lower bound in microseconds for the ids made below.
  const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
  std::vector<LiveDataAlertRule> made;
  std::set<QString> ids;
  // Each new id is made against the list built so far, in a loop fast enough to produce many ids
  // within one microsecond.
  for (int i = 0; i < 2000; ++i) {
    LiveDataAlertRule r = rule(newAlertRuleId(7, made), 7, LiveDataAlertOperator::greaterThan, i);
    ids.insert(r.id);
    made.push_back(std::move(r));
  }
  EXPECT_EQ(ids.size(), made.size());
  const QStringList parts = made.front().id.split('-');
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0], "7");
  EXPECT_GE(parts[1].toLongLong(), before);
  // A margin of 1000 µs allows for the millisecond resolution of the clock.
  EXPECT_LE(parts[1].toLongLong(), QDateTime::currentMSecsSinceEpoch() * 1000 + 1000);

  // Ids of the coming microseconds already taken (a file from a clock set ahead) are passed by.
  std::vector<LiveDataAlertRule> ahead;
  // Takes 5000 consecutive microsecond ids starting now, and the fresh id must avoid all of them.
  const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
  for (qint64 us = now; us < now + 5000; ++us)
    ahead.push_back(rule("7-" + QString::number(us), 7, LiveDataAlertOperator::greaterThan, 1));
  const QString fresh = newAlertRuleId(7, ahead);
  for (const auto& r : ahead) EXPECT_NE(r.id, fresh);

  // The holder keeps ids unique within its list, whatever id a new rule comes with.
  runTask(cubit.loadForDevice(std::nullopt));
  // Three rules all arrive with id "same". The cubit keeps the first as it is and gives the later
  // two new ids of the channel-dash form.
  for (int i = 0; i < 3; ++i) runTask(cubit.addRule(rule("same", 2, LiveDataAlertOperator::lessThan, i)));
  const std::vector<QString> held = idsOf(cubit.state().rules);
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0], "same");
  EXPECT_EQ(std::set<QString>(held.begin(), held.end()).size(), 3u);
  EXPECT_TRUE(held[1].startsWith("2-"));
}
