#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace oskro::test {

// "08 01 7A 00" -> the four bytes; spaces are ignored.
inline std::string fromHex(std::string_view hex) {
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                   : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = nibble;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + nibble));
      high = -1;
    }
  }
  return bytes;
}

// The bytes as upper-case hex pairs separated by spaces.
inline std::string toHex(std::string_view bytes) {
  std::string out;
  char pair[4];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

}  // namespace oskro::test
