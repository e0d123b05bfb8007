/*
 * Computes the checksum of a byte array from zero through the shared table; compile-time asserts
 * pin its entries one to four.
 */
#include "core/utils/crc32.h"

namespace oskro {

static_assert(Crc32::table()[1] == 0x04C11DB7u && Crc32::table()[2] == 0x09823B6Eu &&
              Crc32::table()[3] == 0x0D4326D9u && Crc32::table()[4] == 0x130476DCu);

std::uint32_t Crc32::compute(const QByteArray& bytes) noexcept {
  std::uint32_t reg = 0;
  for (const char c : bytes) reg = step(reg, static_cast<std::uint8_t>(c));
  return reg;
}

}  // namespace oskro
