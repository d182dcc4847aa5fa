// Writing the host's JSON lines: numbers that read back exactly, strings
// escaped, and the modules' Windows-1252 text turned into UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The shortest text that reads back as exactly `value`; non-finite values
// as the JSON strings "nan", "inf" and "-inf".
std::string json_number(double value);
std::string json_number(int64_t value);

// A JSON string literal of UTF-8 text, quotes included.
std::string json_string(std::string_view utf8);

// Pieces of JSON text: `"name": json`, one member of an object; items
// joined by the separator; a list of numbers.
std::string json_field(std::string_view name, const std::string& json);
std::string json_join(const std::vector<std::string>& items, const char* separator = ", ");
std::string json_numbers(std::initializer_list<double> values);

// A module's text as a JSON string; null for none.
std::string json_module_text(const char* text);

}  // namespace host
