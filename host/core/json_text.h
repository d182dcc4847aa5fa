// Writing the host's JSON lines: numbers that read back exactly, strings
// escaped, and the modules' Windows-1252 text turned into UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The shortest text that reads back as exactly `value`; non-finite values
// as the JSON strings "nan", "inf" and "-inf".
std::string json_number(double value);
std::string json_number(int64_t value);

// A JSON string literal of UTF-8 text, quotes included.
std::string json_string(std::string_view utf8);

// Windows-1252 bytes (the modules' text, 0xB0 the degree sign) as UTF-8.
std::string cp1252_to_utf8(std::string_view text);

}  // namespace host
