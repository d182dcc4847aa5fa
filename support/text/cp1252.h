// The modules' text is Windows-1252 bytes (0xB0 the degree sign). One table
// says what each byte means, for everything that shows that text: the
// picture's glyphs, the inspector's and the dump's JSON, a tooltip.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The code point of one byte; U+FFFD, the replacement character, for the
// five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t cp1252_code_point(unsigned char byte);

// Windows-1252 bytes as code points, and as UTF-8.
std::u32string decode_cp1252(std::string_view bytes);
std::string cp1252_to_utf8(std::string_view bytes);

// Code points as UTF-8.
std::string to_utf8(std::u32string_view text);

}  // namespace host
