#include "values.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gauge {

int32_t whole(double value) {
  // The range check is written so that NaN fails it too.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double single(double value) {
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    // Beyond the float range the conversion itself is not defined; round as
    // the hardware does: from halfway to the next power of two on, infinity.
    double rounded = std::fabs(value) >= 0x1.ffffffp127 ? INFINITY : FLT_MAX;
    return std::signbit(value) ? -rounded : rounded;
  }
  return static_cast<double>(static_cast<float>(value));
}

double clamp(double value, double low, double high) {
  if (value > high) return high;
  if (value < low) return low;
  return value;
}

int32_t equals_one(double value) { return value == 1.0 ? 1 : 0; }

namespace {

struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  char conversion = 0;
};

// Reads one conversion after its '%'; returns the character after it.
const char* parse_spec(const char* p, Spec& spec) {
  for (;; ++p) {
    if (*p == '-')
      spec.left = true;
    else if (*p == '+')
      spec.plus = true;
    else if (*p == ' ')
      spec.space = true;
    else if (*p == '0')
      spec.zero = true;
    else if (*p == '#')
      continue;
    else
      break;
  }
  while (*p >= '0' && *p <= '9' && spec.width < 1000) spec.width = spec.width * 10 + (*p++ - '0');
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') {
    ++p;
    spec.precision = 0;
    while (*p >= '0' && *p <= '9' && spec.precision < 100)
      spec.precision = spec.precision * 10 + (*p++ - '0');
    while (*p >= '0' && *p <= '9') ++p;
  }
  spec.conversion = *p;
  return *p != '\0' ? p + 1 : p;
}

// Digits of |value| with `precision` decimals, halfway cases away from zero:
// the first dropped digit decides, 5 and above rounding up. The digits are
// printed 40 places past it, so that the C library's own rounding of its last
// digit cannot reach the one that decides (a double lies either on a halfway
// point or much further from it than that).
void fixed_digits(double magnitude, int precision, char* out, std::size_t out_size) {
  // exact[0] is room for the leading digit that a carry may add.
  char exact[512];
  exact[0] = '1';
  std::snprintf(exact + 1, sizeof exact - 1, "%.*f", precision + 40, magnitude);
  char* point = std::strchr(exact + 1, '.');
  char* cut = point + 1 + precision;  // first dropped digit
  bool up = *cut >= '5';
  *cut = '\0';
  bool carry_out = false;
  if (up) {
    char* d = cut - 1;
    for (; d > exact; --d) {
      if (*d == '.') continue;
      if (*d != '9') {
        ++*d;
        break;
      }
      *d = '0';
    }
    carry_out = d == exact;  // 99.96 -> 100.0: a new leading digit
  }
  if (precision == 0) *point = '\0';
  const char* digits = carry_out ? exact : exact + 1;
  const std::size_t length = std::min(std::strlen(digits), out_size - 1);
  std::memcpy(out, digits, length);
  out[length] = '\0';
}

// Appends `count` copies of `c` or the text `s` within the buffer bounds.
struct Writer {
  char* buffer;
  std::size_t size;
  std::size_t length = 0;
  void put(char c) {
    if (length + 1 < size) buffer[length] = c;
    ++length;
  }
  void put(const char* s) {
    while (*s != '\0') put(*s++);
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i) put(c);
  }
};

void write_field(Writer& w, const Spec& spec, const char* sign, const char* body, bool zero_pad) {
  int length = static_cast<int>(std::strlen(sign) + std::strlen(body));
  int pad = spec.width > length ? spec.width - length : 0;
  if (spec.left) {
    w.put(sign);
    w.put(body);
    w.repeat(' ', pad);
  } else if (zero_pad) {
    w.put(sign);
    w.repeat('0', pad);
    w.put(body);
  } else {
    w.repeat(' ', pad);
    w.put(sign);
    w.put(body);
  }
}

const char* sign_of(bool negative, const Spec& spec) {
  if (negative) return "-";
  if (spec.plus) return "+";
  if (spec.space) return " ";
  return "";
}

void write_float(Writer& w, const Spec& spec, double value) {
  int precision = spec.precision < 0 ? 6 : spec.precision;
  bool negative = std::signbit(value);
  if (std::isnan(value) || std::isinf(value)) {
    write_field(w, spec, sign_of(negative, spec), std::isnan(value) ? "nan" : "inf", false);
    return;
  }
  char digits[512];
  fixed_digits(std::fabs(value), precision, digits, sizeof digits);
  write_field(w, spec, sign_of(negative, spec), digits, spec.zero && !spec.left);
}

void write_integer(Writer& w, const Spec& spec, double value) {
  int64_t n = whole(value);
  bool negative = n < 0;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(negative ? -n : n));
  // A precision gives the minimum number of digits and turns off zero padding.
  char body[160];
  int wanted = spec.precision > 0 ? spec.precision : 1;
  int have = static_cast<int>(std::strlen(digits));
  int lead = wanted > have ? wanted - have : 0;
  if (lead > 100) lead = 100;
  std::memset(body, '0', static_cast<std::size_t>(lead));
  std::snprintf(body + lead, sizeof body - static_cast<std::size_t>(lead), "%s",
                (spec.precision == 0 && n == 0) ? "" : digits);
  write_field(w, spec, sign_of(negative, spec), body, spec.zero && !spec.left && spec.precision < 0);
}

}  // namespace

std::size_t format(char* buffer, std::size_t size, const char* text, double value) {
  Writer w{buffer, size};
  bool used = false;  // one number per text; later conversions print as 0
  for (const char* p = text; *p != '\0';) {
    if (*p != '%') {
      w.put(*p++);
      continue;
    }
    Spec spec;
    const char* after = parse_spec(p + 1, spec);
    double argument = used ? 0.0 : value;
    switch (spec.conversion) {
      case '%': w.put('%'); break;
      case 'f':
      case 'F':
        write_float(w, spec, argument);
        used = true;
        break;
      case 'd':
      case 'i':
        write_integer(w, spec, argument);
        used = true;
        break;
      default:  // not a conversion this system uses: copied as it stands
        while (p < after) w.put(*p++);
        continue;
    }
    p = after;
  }
  if (size > 0) buffer[w.length < size ? w.length : size - 1] = '\0';
  return w.length < size ? w.length : (size > 0 ? size - 1 : 0);
}

}  // namespace gauge
