#include "features/can_dump/domain/candump_state.h"

#include <gtest/gtest.h>

using namespace oskro;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

struct Table {
  FrameRowMap rows;
  IdOrder order;
  void frame(int bus, std::uint32_t id, double t, const char* data, bool ext = false) {
    const CanPayload payload(hex(data));
    auto next = applyFrame(rows, order, bus, id, ext, int(payload.size()), t, payload);
    rows = std::move(next.rows);
    order = std::move(next.order);
  }
};

}  // namespace

TEST(CaptureTable, RowsKeepTheirCellTimesAndExtendedFlag) {
  Table t;
  t.frame(0, 0x123, 1.0, "1122334455667788");
  t.frame(0, 0x123, 2.0, "1199", true);  // same bus: same row; 2 bytes now
  ASSERT_EQ(t.rows.size(), 1u);
  const FrameRow& row = *t.rows.find(frameKey(0, 0x123));
  EXPECT_EQ(row.canId, 0);
  EXPECT_FALSE(row.isExtended);
  EXPECT_EQ(row.dlc, 2);
  EXPECT_EQ(row.timestamp, 2.0);
  ASSERT_EQ(row.cells.size(), 8u);
  EXPECT_EQ(row.cells[0], (ByteCell{0x11, 1.0}));  // same value keeps its time
  EXPECT_EQ(row.cells[1], (ByteCell{0x99, 2.0}));  // changed value takes the frame's
  EXPECT_EQ(row.cells[7], (ByteCell{0x88, 1.0}));  // beyond the new length: unchanged
  t.frame(0, 0x123, 3.0, "11992233445566778899");
  EXPECT_EQ(t.rows.find(frameKey(0, 0x123))->cells.size(), 10u);
  EXPECT_EQ(t.rows.find(frameKey(0, 0x123))->cells[9], (ByteCell{0x99, 3.0}));
  QCoreApplication::sendPostedEvents();
}

// One identifier on two buses gives two rows, each with its own bytes; the order lists both.
TEST(CaptureTable, OneIdentifierOnTwoBusesGivesTwoRows) {
  Table t;
  t.frame(0, 0x123, 1.0, "1111");
  t.frame(1, 0x123, 2.0, "2222");
  t.frame(0, 0x123, 3.0, "3311");
  t.frame(1, 0x7FF, 4.0, "44");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.order.toVector(), (std::vector<FrameKey>{frameKey(0, 0x123), frameKey(1, 0x123), frameKey(1, 0x7FF)}));
  const FrameRow& bus0 = *t.rows.find(frameKey(0, 0x123));
  const FrameRow& bus1 = *t.rows.find(frameKey(1, 0x123));
  EXPECT_EQ(bus0.canId, 0);
  EXPECT_EQ(bus0.cells[0], (ByteCell{0x33, 3.0}));
  EXPECT_EQ(bus0.cells[1], (ByteCell{0x11, 1.0}));
  EXPECT_EQ(bus1.canId, 1);
  EXPECT_EQ(bus1.timestamp, 2.0);
  EXPECT_EQ(bus1.cells[0], (ByteCell{0x22, 2.0}));
  EXPECT_FALSE(t.rows.find(frameKey(2, 0x123)));
  // Extended identifiers use all 29 bits next to the bus.
  t.frame(3, 0x1FFFFFFF, 5.0, "55", true);
  EXPECT_EQ(t.rows.find(frameKey(3, 0x1FFFFFFF))->msgId, 0x1FFFFFFFu);
  EXPECT_FALSE(t.rows.find(frameKey(2, 0x1FFFFFFF)));
}

TEST(CaptureTable, BothTrimsKeepTheNewest) {
  Table t;
  for (std::uint32_t id = 0; id < 1000; ++id) t.frame(0, id, id, "01");
  EXPECT_EQ(t.order.size(), 1000u);
  t.frame(0, 1000, 1000, "01");  // the 1001st identifier
  ASSERT_EQ(t.order.size(), 500u);
  EXPECT_EQ(t.order.at(0), 501u);
  EXPECT_EQ(t.order.at(499), 1000u);
  EXPECT_EQ(t.rows.size(), 1001u);
  t.frame(0, 3, 1001, "02");  // left the order: appended again; its row keeps its place
  EXPECT_EQ(t.order.at(t.order.size() - 1), 3u);
  EXPECT_EQ(t.rows.keys()[3], 3u);
  for (std::uint32_t id = 1001; id < 2001; ++id) t.frame(0, id, id, "01");
  ASSERT_EQ(t.rows.size(), 1000u);  // 2001 rows: the 1000 most recently inserted remain
  EXPECT_EQ(t.rows.keys().front(), 1001u);
  EXPECT_FALSE(t.rows.contains(3));
  EXPECT_EQ(t.rows.find(2000)->cells[0].value, 1);
}

TEST(CaptureTable, PublishedTablesNeverChangeAfterwards) {
  Table t;
  t.frame(0, 1, 1, "01");
  t.frame(0, 2, 2, "02");
  const Table before = t;
  const std::vector<FrameKey> keysBefore = before.rows.keys();
  t.frame(0, 3, 3, "03");  // append along the line
  t.frame(0, 1, 4, "04");  // update
  EXPECT_EQ(before.rows.keys(), keysBefore);
  EXPECT_FALSE(before.rows.contains(3));
  EXPECT_FALSE(before.order.contains(3));
  EXPECT_EQ(before.rows.find(1)->cells[0].value, 1);
  // A second line from the old table does not see the first's rows, nor they its.
  Table branch = before;
  branch.frame(0, 9, 5, "09");
  EXPECT_FALSE(branch.rows.contains(3));
  EXPECT_TRUE(branch.rows.contains(9));
  EXPECT_FALSE(t.rows.contains(9));
  EXPECT_TRUE(t.rows.contains(3));
  EXPECT_EQ(branch.order.toVector(), (std::vector<FrameKey>{1, 2, 9}));
  EXPECT_EQ(t.order.toVector(), (std::vector<FrameKey>{1, 2, 3}));
}

TEST(CaptureStates, CopyClearsTheErrorAndTextsName) {
  CandumpStreaming s;
  s.lastError = QString("Fault");
  s.recording = true;
  const CandumpStreaming copy = s.copyWith({.paused = true});
  EXPECT_TRUE(copy.paused);
  EXPECT_TRUE(copy.recording);
  EXPECT_EQ(copy.lastError, std::nullopt);
  EXPECT_EQ(toString(CandumpState{s}),
            "CandumpStreaming(rows: 0, order: 0, base: hex, paused: false, recording: true, lastError: Fault)");
  EXPECT_EQ(toString(CandumpState{CandumpIdle{}}), "CandumpIdle()");
}
