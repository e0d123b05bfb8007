#pragma once

#include <QByteArray>
#include <array>
#include <concepts>
#include <cstdint>
#include <ranges>

namespace oskro {

namespace crc32_detail {
using Table = std::array<std::uint32_t, 256>;
// Entry i is i shifted into the top byte of the register and clocked 8 times.
constexpr Table makeTable() {
  Table t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    t[i] = reg;
  }
  return t;
}
inline constexpr Table kTable = makeTable();
}  // namespace crc32_detail

// The checksum that closes every configuration blob and storage segment image:
// CRC-32 with polynomial 0x04C11DB7, most significant bit first, initial value 0,
// no reflection and no final exclusive or ("123456789" gives 0x89A1897F).
class Crc32 {
 public:
  using Table = crc32_detail::Table;

  static constexpr const Table& table() { return crc32_detail::kTable; }

  // Any sequence of integers; only the low 8 bits of each element take part.
  template <std::ranges::input_range R>
    requires std::integral<std::ranges::range_value_t<R>>
  static std::uint32_t compute(const R& values) noexcept {
    std::uint32_t reg = 0;
    for (const auto v : values) reg = step(reg, static_cast<std::uint8_t>(v));
    return reg;
  }

  static std::uint32_t compute(const QByteArray& bytes) noexcept;

 private:
  static constexpr std::uint32_t step(std::uint32_t reg, std::uint8_t byte) noexcept {
    return (reg << 8) ^ crc32_detail::kTable[((reg >> 24) ^ byte) & 0xFFu];
  }
};

}  // namespace oskro
