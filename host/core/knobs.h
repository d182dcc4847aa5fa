// Which of a gauge's click rectangles make one knob: two halves, one that
// turns it down and one that turns it up. The viewer turns a knob with the
// mouse wheel, a touch drag or keys by pressing and releasing one of its
// halves, so the gauge's own click handlers run, as for a click.
//
// Two child rectangles make one knob when
//   - they follow one another in the gauge's list (a definition lists the
//     halves of a knob together),
//   - one shows the down-arrow cursor (the half that turns the knob down)
//     and the other the up-arrow cursor (the half that turns it up), and
//   - they lie side by side, or one above the other: across that axis they
//     share at least half of the shorter one's extent, and along it the gap
//     between them is at most the smaller one's extent (they may overlap by
//     less than half of it).
// The list is read from its start; a rectangle belongs to one knob at most.
// Buttons (hand cursor), lone arrows and two arrows of one kind make none.
#pragma once

#include <span>
#include <vector>

#include "abi/gauge_abi.h"

namespace host {

enum class KnobAxis {
  kX,  // the halves side by side
  kY,  // one above the other
};

struct Knob {
  int decrease;  // the down-arrow half: its 1-based number among the gauge's child rectangles
  int increase;  // the up-arrow half
  KnobAxis axis;
  bool operator==(const Knob&) const = default;
};

// The knobs among `children` (a gauge's child rectangles in list order), in
// list order.
std::vector<Knob> find_knobs(std::span<const MouseRect* const> children);

}  // namespace host
