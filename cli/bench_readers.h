// The file readers' part of `panel bench` (bench_readers.cpp): how their
// time grows with what a file holds, at three sizes each doubling the last.
#pragma once

#include <string>
#include <vector>

#include "cli/bench_figures.h"

namespace cli {

// The strict JSON reader, the flight reader and the panel layout's loading
// of modules that are not there, each at three sizes, the median of `runs`
// runs; appended to `figures`. The floors are the plain parse of the same
// text by the JSON library, and a look for each missing module file: a
// ratio that holds still from one size to the next is time in step with
// the size.
void time_readers(const std::string& gauges_dir, int runs, std::vector<Figure>* figures);

}  // namespace cli
