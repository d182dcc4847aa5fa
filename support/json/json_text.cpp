/*
 * Builds JSON as plain strings, from single values up to members and lists. Names and text are
 * escaped by json_string, while json_field and json_join insert their pieces as given, so those
 * must already be valid JSON.
 */
#include "support/json/json_text.h"

#include <charconv>
#include <cmath>

#include "support/text/cp1252.h"

namespace host {

std::string json_number(double value) {
  if (std::isnan(value)) return "\"nan\"";
  if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
  // The longest shortest form of a double takes 24 characters, such as -2.2250738585072014e-308,
  // so the buffer suffices. No terminator is written; the length comes from result.ptr.
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string json_number(int64_t value) { return std::to_string(value); }

std::string json_field(std::string_view name, const std::string& json) {
  return json_string(name) + ": " + json;
}

std::string json_join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string json_numbers(std::initializer_list<double> values) {
  std::vector<std::string> items;
  for (double value : values) items.push_back(json_number(value));
  return "[" + json_join(items) + "]";
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string json_module_text(const char* text) {
  // An empty text still gives "", distinct from null.
  return text != nullptr ? json_string(cp1252_to_utf8(text)) : std::string("null");
}

}  // namespace host
