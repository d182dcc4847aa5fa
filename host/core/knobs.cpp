#include "host/core/knobs.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

// Where a rectangle lies along one axis. 64 bits: a module's boxes may hold
// any 32-bit numbers.
struct Extent {
  int64_t start, length;
  int64_t end() const { return start + length; }
};

Extent along(const Box& box, KnobAxis axis) {
  return axis == KnobAxis::kX ? Extent{box.x, box.width} : Extent{box.y, box.height};
}

Extent across(const Box& box, KnobAxis axis) {
  return along(box, axis == KnobAxis::kX ? KnobAxis::kY : KnobAxis::kX);
}

// Whether boxes `a` and `b` lie next to one another along `axis`, as the
// two halves of one knob do.
bool halves_along(const Box& a, const Box& b, KnobAxis axis) {
  const Extent a_across = across(a, axis), b_across = across(b, axis);
  const int64_t shared = std::min(a_across.end(), b_across.end()) - std::max(a_across.start, b_across.start);
  if (2 * shared < std::min(a_across.length, b_across.length)) return false;
  const Extent a_along = along(a, axis), b_along = along(b, axis);
  const int64_t gap = std::max(a_along.start, b_along.start) - std::min(a_along.end(), b_along.end());
  const int64_t smaller = std::min(a_along.length, b_along.length);
  return gap <= smaller && -2 * gap < smaller;
}

bool empty(const Box& box) { return box.width <= 0 || box.height <= 0; }

}  // namespace

std::vector<Knob> find_knobs(std::span<const MouseRect* const> children) {
  std::vector<Knob> knobs;
  for (size_t i = 0; i + 1 < children.size(); ++i) {
    const MouseRect& first = *children[i];
    const MouseRect& second = *children[i + 1];
    int decrease = 0, increase = 0;
    if (first.cursor == kCursorDownArrow && second.cursor == kCursorUpArrow) {
      decrease = int(i) + 1;
      increase = int(i) + 2;
    } else if (first.cursor == kCursorUpArrow && second.cursor == kCursorDownArrow) {
      increase = int(i) + 1;
      decrease = int(i) + 2;
    } else {
      continue;
    }
    if (empty(first.box) || empty(second.box)) continue;
    for (const KnobAxis axis : {KnobAxis::kX, KnobAxis::kY}) {
      if (!halves_along(first.box, second.box, axis)) continue;
      knobs.push_back({decrease, increase, axis});
      ++i;  // the second half is taken
      break;
    }
  }
  return knobs;
}

}  // namespace host
