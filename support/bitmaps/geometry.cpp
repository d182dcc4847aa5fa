/*
 * Turns gauge values into screen geometry for needles, moving strips, icons and pixel shifts,
 * keeping no state between calls. A needle angle starts at the direction of a table mark, adds a
 * share of the clockwise sweep to the next mark, and is wrapped into [0, 360); the needle's tip
 * follows from that angle.
 */
#include "support/bitmaps/geometry.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {

double direction(const NeedleScale& s, const NeedleMark& m) {
  return std::atan2(m.y - s.pivot_y, m.x - s.pivot_x) * 180.0 / std::numbers::pi;
}

// Clockwise turn from entry i to entry i+1, in (0, 360].
double sweep(const NeedleScale& s, size_t i) {
  // The difference can be negative: from 170 to -170 degrees it is -340, which becomes a 20 degree
  // clockwise turn.
  double d = std::fmod(direction(s, s.table[i + 1]) - direction(s, s.table[i]), 360.0);
  if (d < 0) d += 360.0;
  if (d < 1e-9) d = 360.0;  // same direction: one full turn
  return d;
}

double wrap(double angle) {
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  // Adding 360 to a tiny negative remainder can round to exactly 360, which the half-open range
  // excludes.
  if (a >= 360.0) a -= 360.0;
  return a;
}

}  // namespace

double NeedleScale::angle(double value) const {
  if (table.empty()) return 0.0;
  if (table.size() == 1 || std::isnan(value)) return wrap(direction(*this, table.front()));
  const size_t last = table.size() - 1;
  if (std::isinf(value)) return wrap(direction(*this, value < 0 ? table.front() : table.back()));
  // Values outside the table keep the end segment, so t leaves [0, 1] and the needle turns on past
  // the mark.
  size_t i = 0;
  while (i + 1 < last && value > table[i + 1].value) ++i;
  const double span = table[i + 1].value - table[i].value;
  // Entries of equal value would divide by zero; the needle jumps between their directions
  // instead.
  if (span == 0.0) return wrap(direction(*this, value < table[i].value ? table[i] : table[i + 1]));
  const double t = (value - table[i].value) / span;
  // Reduce t's whole turns first so that far values keep their precision.
  const double turn = sweep(*this, i) * t;
  return wrap(direction(*this, table[i]) + std::fmod(turn, 360.0));
}

void NeedleScale::point(double value, double radius, double* x, double* y) const {
  const double a = angle(value) * std::numbers::pi / 180.0;
  *x = pivot_x + radius * std::cos(a);
  *y = pivot_y + radius * std::sin(a);
}

double strip_offset(double value, double first, double second, int strip_size, int window_size) {
  if (std::isnan(value) || first == second || std::isnan(first) || std::isnan(second)) return 0.0;
  double t = (value - first) / (second - first);
  // Written negated so that a NaN from infinite operands also becomes 0.
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  // A 300 pixel strip in a 100 pixel window moves from 0 to -200.
  return t * (window_size - strip_size);
}

double strip_row_under(double value, double window_row, double first, double second, int strip_size,
                       int window_size) {
  return window_row - strip_offset(value, first, second, strip_size, window_size);
}

uint32_t icon_frame(double value, uint32_t frames) {
  // Zero frames must return before frames - 1 wraps around.
  if (frames == 0 || std::isnan(value) || value < 1.0) return 0;
  if (value >= static_cast<double>(frames - 1)) return frames - 1;
  return static_cast<uint32_t>(value);  // 1 <= value < frames - 1: truncation is defined
}

int whole_pixels(double value) {
  if (std::isnan(value)) return 0;
  // Limiting first keeps infinities and huge values out of the integer conversion.
  if (value > 1e6) return 1000000;
  if (value < -1e6) return -1000000;
  return static_cast<int>(std::lround(value));
}

}  // namespace art
