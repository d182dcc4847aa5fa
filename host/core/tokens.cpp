// Token values as the host delivers them, and the parsing of token values
// and module names read from files.
#include <charconv>
#include <cmath>
#include <limits>

#include "host/core/host.h"
#include "support/text/excerpt.h"

namespace host {

int32_t integer_token_word(double value) {
  // Written so that NaN fails the range test too.
  if (!(value > -2147483649.0 && value < 4294967296.0)) return std::numeric_limits<int32_t>::min();
  const double whole = std::trunc(value);
  if (whole >= 2147483648.0) return static_cast<int32_t>(static_cast<uint32_t>(whole));
  return static_cast<int32_t>(whole);
}

double parse_token_value(const std::string& text) {
  if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (text == "inf") return std::numeric_limits<double>::infinity();
  if (text == "-inf") return -std::numeric_limits<double>::infinity();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t word = 0;
    auto [ptr, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), word, 16);
    if (ec == std::errc() && ptr == text.data() + text.size()) return word;
    throw UsageError("bad token value \"" + excerpt(text) + "\": hex values are 0x0 to 0xFFFFFFFF");
  }
  // Plain numbers are written as JSON numbers, not as text.
  throw UsageError("bad token value \"" + excerpt(text) +
                   "\": the strings are \"nan\", \"inf\", \"-inf\" and \"0x…\" hex");
}

bool is_module_name(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace host
