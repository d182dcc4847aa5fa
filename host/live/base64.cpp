/*
 * Encodes three bytes at a time as four digits, then pads a one- or two-byte tail with '='.
 */
#include "host/live/base64.h"

#include <cstdint>

namespace host::live {

void append_base64(const std::string& bytes, std::string& out) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Counts a partial group as a whole one: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Through uint8_t, since a negative char would sign-extend over its neighbours' bits.
    const uint32_t n =
        uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += digits[n >> 6 & 63];
    out += digits[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += '=';
  }
}

}  // namespace host::live
