#pragma once

#include <cstddef>
#include <cstdint>

namespace oskro {

// CRC-32C (Castagnoli, as used by iSCSI): reflected polynomial 0x82F63B78, initial value
// 0xFFFFFFFF, final XOR 0xFFFFFFFF. The check value of "123456789" is 0xE3069283.
class Crc32C {
 public:
  static std::uint32_t compute(const void* data, std::size_t size);

  // Continues a running computation: pass the previous result as `crc` (0 to start).
  static std::uint32_t extend(std::uint32_t crc, const void* data, std::size_t size);
};

}  // namespace oskro
