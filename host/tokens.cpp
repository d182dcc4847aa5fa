// Token values as the host delivers them, and the parsing of token values
// and module names read from files.
#include <charconv>
#include <cmath>
#include <limits>

#include "excerpt.h"
#include "host.h"

namespace host {

bool is_integer_token(uint32_t token) {
  // The binary-coded radio frequencies and codes, delivered as 32-bit words.
  switch (token) {
    case 16:   // ADF frequency
    case 18:   // ADF frequency extension
    case 23:   // COM 1 active
    case 24:   // NAV 1 active
    case 27:   // NAV 2 active
    case 38:   // transponder code
    case 617:  // COM 1 standby
    case 870:  // COM 2 active
    case 871:  // COM 2 standby
    case 872:  // NAV 1 standby
    case 873:  // NAV 2 standby
      return true;
    default: return false;
  }
}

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
    throw UsageError("bad token value \"" + art::excerpt(text) + "\": hex values are 0x0 to 0xFFFFFFFF");
  }
  // Plain numbers are written as JSON numbers, not as text.
  throw UsageError("bad token value \"" + art::excerpt(text) +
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
