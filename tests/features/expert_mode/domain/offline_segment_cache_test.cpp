/*
 * Tests the process-wide offline segment cache. A whole SegmentMap goes in through replace, single
 * segments come back out through read, and hasSegments and hasAny report what is held. The cache
 * is static state, so the fixture clears it after each test to keep tests independent.
 */
#include "features/expert_mode/domain/offline_segment_cache.h"

#include <gtest/gtest.h>

namespace oskro {
namespace {

// Builds a map holding every segment type, all empty except the valve and static adaptation
// entries given.
SegmentMap six(const QByteArray& valve = {}, const QByteArray& statics = {}) {
  SegmentMap m;
  for (SegmentType t : allSegmentTypes()) m.insertOrAssign(t, QByteArray());
  m.insertOrAssign(SegmentType::valveAdaptation, valve);
  m.insertOrAssign(SegmentType::staticAdaptation, statics);
  return m;
}

class OfflineCache : public ::testing::Test {
 protected:
  void TearDown() override { OfflineSegmentCache::clear(); }
};

TEST_F(OfflineCache, EmptyListsCountAsAbsent) {
  OfflineSegmentCache::replace(six());
  EXPECT_FALSE(OfflineSegmentCache::hasSegments());
  EXPECT_FALSE(OfflineSegmentCache::hasAny());
  // Empty byte arrays are treated as missing, so read gives nullopt rather than an empty array.
  for (SegmentType t : allSegmentTypes()) EXPECT_FALSE(OfflineSegmentCache::read(t).has_value());
}

TEST_F(OfflineCache, ValveAdaptationAloneIsHeldButGivesNoEstimationSource) {
  OfflineSegmentCache::replace(six("valve"));
  EXPECT_TRUE(OfflineSegmentCache::hasSegments());
  // Valve adaptation counts for hasSegments but not for hasAny, while the static adaptation in the
  // next test does count for hasAny.
  EXPECT_FALSE(OfflineSegmentCache::hasAny());
  EXPECT_EQ(OfflineSegmentCache::read(SegmentType::valveAdaptation), QByteArray("valve"));
}

TEST_F(OfflineCache, CopiesInAndOutAndReplaceDropsTheOldBackup) {
  SegmentMap given = six({}, "static");
  OfflineSegmentCache::replace(given);
  EXPECT_TRUE(OfflineSegmentCache::hasAny());
  // Changing the caller's map after replace, and then the array returned by read, leaves the
  // stored bytes unchanged, so the cache keeps its own copies.
  given.find(SegmentType::staticAdaptation)->data()[0] = 'X';
  auto read = OfflineSegmentCache::read(SegmentType::staticAdaptation);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "static");
  read->data()[0] = 'Y';
  EXPECT_EQ(*OfflineSegmentCache::read(SegmentType::staticAdaptation), "static");
  OfflineSegmentCache::replace(six("valve"));
  EXPECT_FALSE(OfflineSegmentCache::read(SegmentType::staticAdaptation).has_value());
  // Calling clear on an already empty cache is expected to be harmless.
  OfflineSegmentCache::clear();
  OfflineSegmentCache::clear();
  EXPECT_FALSE(OfflineSegmentCache::hasSegments());
}

}  // namespace
}  // namespace oskro
