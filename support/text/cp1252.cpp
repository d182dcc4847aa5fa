/*
 * Text passes through code points on its way to UTF-8: each byte is looked up alone, then the
 * whole sequence is encoded, so no input byte is dropped.
 */
#include "support/text/cp1252.h"

namespace host {

namespace {

// The bytes 0x80 to 0x9F, where Windows-1252 differs from Latin-1; 0 marks
// the five it leaves unassigned.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

char32_t cp1252_code_point(unsigned char byte) {
  // Outside the table's range the byte is its own code point: 0xB0 is U+00B0.
  if (byte < 0x80 || byte >= 0xA0) return byte;
  // 0x80 reads entry 0, U+20AC; 0x81 finds 0 and becomes U+FFFD.
  return kHigh[byte - 0x80] != 0 ? kHigh[byte - 0x80] : U'\uFFFD';
}

std::u32string decode_cp1252(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // Without the cast, a signed char above 0x7F would not convert to its byte value explicitly.
  for (char c : bytes) out.push_back(cp1252_code_point(static_cast<unsigned char>(c)));
  return out;
}

std::string cp1252_to_utf8(std::string_view bytes) { return to_utf8(decode_cp1252(bytes)); }

// The lead byte tells the length and each later byte carries six bits: U+00B0 gives C2 B0, and
// U+20AC gives E2 82 AC.
std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Nothing decoded from Windows-1252 gets here, as its code points all lie below 0x10000.
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace host
