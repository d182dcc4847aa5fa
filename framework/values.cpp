#include "framework/values.h"

#include <algorithm>
#include <bit>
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

// One printf conversion as written: flags, width, precision and its letter.
struct Conversion {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
  char letter = 0;  // f, F, d, i, %, or one this system copies as it stands
};

// Reads one conversion after its '%'; returns the character after it.
const char* parse_conversion(const char* p, Conversion& conversion) {
  for (;; ++p) {
    if (*p == '-')
      conversion.left = true;
    else if (*p == '+')
      conversion.plus = true;
    else if (*p == ' ')
      conversion.space = true;
    else if (*p == '0')
      conversion.zero = true;
    else if (*p == '#')
      continue;
    else
      break;
  }
  while (*p >= '0' && *p <= '9' && conversion.width < 1000)
    conversion.width = conversion.width * 10 + (*p++ - '0');
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') {
    ++p;
    conversion.precision = 0;
    while (*p >= '0' && *p <= '9' && conversion.precision < 100)
      conversion.precision = conversion.precision * 10 + (*p++ - '0');
    while (*p >= '0' && *p <= '9') ++p;
  }
  conversion.letter = *p;
  return *p != '\0' ? p + 1 : p;
}

// Writes the decimal digits of `n` with at least `min_digits` of them
// (leading zeros) and a point before the last `precision`; returns the length.
// `out` holds at least 64 characters.
std::size_t decimal_text(unsigned __int128 n, int min_digits, int precision, char* out) {
  char reversed[48];
  int count = 0;
  while (n > UINT64_MAX) {  // the rare wide value: 128-bit division
    reversed[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  for (uint64_t small = static_cast<uint64_t>(n); small != 0 || count < min_digits; small /= 10)
    reversed[count++] = static_cast<char>('0' + static_cast<int>(small % 10));
  std::size_t length = 0;
  for (int i = count - 1; i >= 0; --i) {
    out[length++] = reversed[i];
    if (i == precision && precision > 0) out[length++] = '.';
  }
  out[length] = '\0';
  return length;
}

constexpr uint64_t kPowersOfTen[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000,
                                     10000000000000000000U};
constexpr int kFastPrecision = 19;  // the largest power of ten above

// The digits of |value| with `precision` decimals, halfway cases away from
// zero, by integer arithmetic: a finite double is m * 2^e exactly, so
// value * 10^precision is m * 10^precision * 2^e, whose whole part and
// remainder are exact in 128 bits for every value and precision a readout
// prints. The remainder against one half decides the rounding, a tie
// included. Returns false, writing nothing, where the product would not fit
// (precision above 19, or whole parts beyond about 10^19).
bool fixed_digits_exact(double magnitude, int precision, char* out) {
  if (precision > kFastPrecision) return false;
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPowersOfTen[precision];
  unsigned __int128 whole = 0;
  if (e >= 0) {
    const auto high = static_cast<uint64_t>(scaled >> 64);
    const int used = high != 0 ? 128 - __builtin_clzll(high) : 64;  // bits of `scaled`, at most
    if (used + e > 127) return false;
    whole = scaled << e;
  } else if (-e < 128) {
    const int shift = -e;
    whole = scaled >> shift;
    const unsigned __int128 remainder = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    if (remainder >= static_cast<unsigned __int128>(1) << (shift - 1)) ++whole;
  }
  // else: below 2^-75, far under half a unit of the last printed place.
  decimal_text(whole, precision + 1, precision, out);
  return true;
}

// The same digits for any value and precision, the slow way: the digits are
// printed 40 places past the first dropped one, so that the C library's own
// rounding of its last digit cannot reach the one that decides (a double lies
// either on a halfway point or much further from it than that).
void fixed_digits_wide(double magnitude, int precision, char* out, std::size_t out_size) {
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

void fixed_digits(double magnitude, int precision, char* out, std::size_t out_size) {
  if (!fixed_digits_exact(magnitude, precision, out)) fixed_digits_wide(magnitude, precision, out, out_size);
}

// Appends `count` copies of `c` or the text `s` within the buffer bounds.
struct Writer {
  char* buffer;
  std::size_t size;
  std::size_t length = 0;
  // Characters that still fit before the terminator's place.
  std::size_t room() const { return length + 1 < size ? size - 1 - length : 0; }
  void put(char c) {
    if (length + 1 < size) buffer[length] = c;
    ++length;
  }
  void put(const char* s, std::size_t count) {
    if (const std::size_t fits = std::min(count, room()); fits > 0) std::memcpy(buffer + length, s, fits);
    length += count;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void repeat(char c, int count) {
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    if (const std::size_t fits = std::min(n, room()); fits > 0) std::memset(buffer + length, c, fits);
    length += n;
  }
};

void write_field(Writer& w, const Conversion& conversion, const char* sign, const char* body, bool zero_pad) {
  int length = static_cast<int>(std::strlen(sign) + std::strlen(body));
  int pad = conversion.width > length ? conversion.width - length : 0;
  if (conversion.left) {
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

const char* sign_of(bool negative, const Conversion& conversion) {
  if (negative) return "-";
  if (conversion.plus) return "+";
  if (conversion.space) return " ";
  return "";
}

void write_float(Writer& w, const Conversion& conversion, double value) {
  int precision = conversion.precision < 0 ? 6 : conversion.precision;
  bool negative = std::signbit(value);
  if (std::isnan(value) || std::isinf(value)) {
    write_field(w, conversion, sign_of(negative, conversion), std::isnan(value) ? "nan" : "inf", false);
    return;
  }
  char digits[512];
  fixed_digits(std::fabs(value), precision, digits, sizeof digits);
  write_field(w, conversion, sign_of(negative, conversion), digits, conversion.zero && !conversion.left);
}

void write_integer(Writer& w, const Conversion& conversion, double value) {
  int64_t n = whole(value);
  bool negative = n < 0;
  // A precision gives the minimum number of digits (at most 100) and turns
  // off zero padding; precision 0 prints nothing for 0.
  char body[160];
  const int wanted = conversion.precision < 0 ? 1 : std::min(conversion.precision, 100);
  const auto magnitude = static_cast<uint64_t>(negative ? -n : n);
  if (wanted == 0 && magnitude == 0) {
    body[0] = '\0';
  } else {
    char digits[32];
    const std::size_t have = decimal_text(magnitude, 1, 0, digits);
    const std::size_t lead =
        static_cast<std::size_t>(wanted) > have ? static_cast<std::size_t>(wanted) - have : 0;
    std::memset(body, '0', lead);
    std::memcpy(body + lead, digits, have + 1);
  }
  write_field(w, conversion, sign_of(negative, conversion), body,
              conversion.zero && !conversion.left && conversion.precision < 0);
}

}  // namespace

std::size_t format(char* buffer, std::size_t size, const char* text, double value) {
  Writer w{buffer, size};
  bool used = false;  // one number per text; later conversions print as 0
  for (const char* p = text; *p != '\0';) {
    if (*p != '%') {
      // A literal run (a caption and its spaces) in one copy.
      const char* run_end = std::strchr(p, '%');
      if (run_end == nullptr) run_end = p + std::strlen(p);
      w.put(p, static_cast<std::size_t>(run_end - p));
      p = run_end;
      continue;
    }
    Conversion conversion;
    const char* after = parse_conversion(p + 1, conversion);
    double argument = used ? 0.0 : value;
    switch (conversion.letter) {
      case '%': w.put('%'); break;
      case 'f':
      case 'F':
        write_float(w, conversion, argument);
        used = true;
        break;
      case 'd':
      case 'i':
        write_integer(w, conversion, argument);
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
