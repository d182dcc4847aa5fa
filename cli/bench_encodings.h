// The encodings of the viewer's pictures compared for `panel bench`
// (bench_encodings.cpp): the pictures a page is sent, encoded by each.
#pragma once

#include <string>
#include <vector>

#include "cli/bench_figures.h"
#include "host/drawing/layout.h"

namespace cli {

// The patches of a typical update of the default flight (every changed
// layer's), at the scale a page on 1920 x 1080 and on 3840 x 2160 shows the
// panel's first window at, and the window's whole pictures at the larger,
// each encoded by every encoding measured: the time (the median over the
// updates) and the bytes, beside `floor`; appended to `figures`. At most
// `frames` updates are measured.
void time_encodings(const std::string& gauges_dir, const host::Layout& layout, int frames,
                    const CopyFloor& floor, std::vector<Figure>* figures);

}  // namespace cli
