#include "core/utils/crc32.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

using oskro::Crc32;

TEST(Crc32, CatalogueCheckValues) {
  EXPECT_EQ(Crc32::compute(QByteArray("123456789")), 0x89A1897Fu);
  EXPECT_EQ(Crc32::compute(QByteArray("abc")), 0x2C17398Cu);
  EXPECT_EQ(Crc32::compute(QByteArray()), 0u);
  EXPECT_EQ(Crc32::compute(std::vector<int>{}), 0u);
}

TEST(Crc32, TableIsTheMsbFirstTableOfThePolynomial) {
  constexpr const auto& t = Crc32::table();
  EXPECT_EQ(t[0], 0x00000000u);
  EXPECT_EQ(t[1], 0x04C11DB7u);
  EXPECT_EQ(t[2], 0x09823B6Eu);
  EXPECT_EQ(t[3], 0x0D4326D9u);
  EXPECT_EQ(t[4], 0x130476DCu);
  EXPECT_EQ(t[255], 0xB1F740B4u);
}

TEST(Crc32, OnlyTheLowEightBitsOfEachElementCount) {
  EXPECT_EQ(Crc32::compute(std::vector<int>{0x1FF}), Crc32::compute(std::vector<int>{0xFF}));
  EXPECT_EQ(Crc32::compute(std::vector<int>{0x131, 0x232, -0xCD}),  // 0x31 0x32 0x33
            Crc32::compute(QByteArray("123")));
  // Bytes above 0x7F in a QByteArray (signed char) are taken as unsigned.
  const QByteArray high("\xFF\x80\x00\x7F", 4);
  EXPECT_EQ(Crc32::compute(high), Crc32::compute(std::vector<unsigned char>{0xFF, 0x80, 0x00, 0x7F}));
}

TEST(Crc32, AppendedChecksumOfABlobFollowsItsFields) {
  // A blob with its big-endian checksum appended checks to zero (no final xor, no reflection).
  QByteArray blob("\x05\x00\x00\x00hello", 9);
  const auto crc = Crc32::compute(blob);
  for (int shift = 24; shift >= 0; shift -= 8) blob.append(static_cast<char>((crc >> shift) & 0xFF));
  EXPECT_EQ(Crc32::compute(blob), 0u);
}
