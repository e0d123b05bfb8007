/*
 * Tests that LogSample and LogChannel compare time, UTC flag and value numerically, so an integer
 * 2 equals a real 2.0 while integers beyond a double's precision still differ.
 */
#include "model/log/log_channel.h"

#include <gtest/gtest.h>

namespace oskro {
namespace {

TEST(LogChannel, SamplesCompareTimeAndValueNumerically) {
  const LogSample two{1000, false, qint64{2}};
  EXPECT_EQ(two, (LogSample{1000, false, 2.0}));
  EXPECT_NE(two, (LogSample{1000, false, 2.5}));
  EXPECT_NE(two, (LogSample{1001, false, qint64{2}}));
  EXPECT_NE(two, (LogSample{1000, true, qint64{2}}));
  // Whole numbers beyond a double's precision still compare exactly.
  EXPECT_NE((LogSample{0, false, qint64{(1LL << 53) + 1}}), (LogSample{0, false, qint64{1LL << 53}}));

  // Channels compare channel id, name and every sample; the text form lists each sample's time and
  // value.
  const LogChannel channel{12, QStringLiteral("OIL TEMP"), {two}};
  EXPECT_EQ(channel, (LogChannel{12, QStringLiteral("OIL TEMP"), {LogSample{1000, false, 2.0}}}));
  EXPECT_NE(channel, (LogChannel{12, QStringLiteral("OIL TEMP"), {}}));
  EXPECT_NE(channel, (LogChannel{13, QStringLiteral("OIL TEMP"), {two}}));
  EXPECT_EQ(channel.toString(), "LogChannel(channelId: 12, name: OIL TEMP, logs: [LogSample(t: 1000, v: 2)])");
}

}  // namespace
}  // namespace oskro
