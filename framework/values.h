// Value helpers shared by every gauge: the conversions a gauge applies
// between a simulator value and what it shows, defined for every input so
// that no conversion is undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gauge {

// Truncation toward zero into a 32-bit integer. Values it cannot hold (NaN,
// infinities, out of range) give INT32_MIN, as the processor's own
// conversion does.
int32_t whole(double value);

// Rounds to single precision and widens back, as a 32-bit float holds it.
double single(double value);

// Limits `value` to [low, high]: the upper bound is tested first, then the
// lower; a NaN passes unchanged.
double clamp(double value, double low, double high);

// 1 when `value` is exactly 1.0, else 0: the power flag of the modules that
// compare their power token with 1.
int32_t equals_one(double value);

// printf-style formatting of one number into `buffer` (at most size - 1
// characters and a terminator; the text is cut, never overrun). Conversions:
// %f (with flags - + space 0, width and precision), %d and %i (the value
// truncated as by `whole`), %%. A %f value exactly halfway between two
// printable results rounds away from zero: "%04.0f" of 1350.5 gives "1351".
// Returns the length written.
std::size_t format(char* buffer, std::size_t size, const char* format, double value);

}  // namespace gauge
