// The report of `panel bench` (bench_report.cpp): its figures as a table to
// read or as one line of JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/bench_figures.h"
#include "cli/bench_screen.h"
#include "cli/bench_viewer.h"

namespace cli {

struct BenchReport {
  std::string panel_file;
  int frames = 0;
  size_t modules = 0;
  std::vector<Figure> figures;
  std::vector<ViewerFigures> viewers;
  CopyFloor copy;  // the floor of the drawing and the viewer's frame
  std::optional<ScreenFigures> screen;  // with --screen
};

// The report as a table, a group of figures to a heading, and the viewer's
// figures after it, then the screen's.
void print_text(const BenchReport& r);
// The report as one line of JSON.
void print_json(const BenchReport& r);

}  // namespace cli
