/*
 * Turns a finished BenchReport into text on standard output, measuring nothing itself. print_text
 * and print_json are the two ways in, and both take the parts in the same order: figures, viewers,
 * then the screen if it was run. Times arrive in seconds; the table scales them by group, while
 * the JSON keeps seconds. The JSON object is written in pieces by several functions, so their
 * order of calls matters.
 */
#include "cli/bench_report.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "support/json/json_text.h"
#include "support/text/excerpt.h"

namespace cli {
namespace {

// Takes the first "model name" line, so a machine with many cores is named once. Where the file
// cannot be opened or has no such line, the loop finds nothing and the answer is "unknown".
std::string machine_cpu() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      // Skips the colon and the blank after it: "model name : X" gives "X".
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "unknown";
}

// Times in the unit that reads best for the group.
struct Unit {
  const char* name;
  double per_second;
};
// A group not named here is shown in milliseconds, among them "readers" and "drawing". A
// formatting time of 2.5e-7 seconds prints as 250 ns.
Unit unit_of(const std::string& group) {
  if (group == "formatting") return {"ns", 1e9};
  if (group == "logic" || group == "encoding") return {"us", 1e6};
  return {"ms", 1e3};
}

void print_figures(const std::vector<Figure>& figures, const std::string& header) {
  std::cout << header;
  std::string group;
  for (const Figure& f : figures) {
    const Unit unit = unit_of(f.group);
    // A heading is printed whenever the group differs from the line before, so figures of one
    // group must stand together in the list or their heading appears again.
    if (f.group != group) {
      group = f.group;
      std::cout << "\n" << group << " (" << unit.name << ", median)\n";
    }
    char line[400];
    // The fields that are set choose the shape of the line: bytes first, then a floor, else the
    // time alone with floor_name as a note, such as "no texts". The width in %-38s only pads, so
    // excerpt is given the same number to hold long names to the column.
    if (f.bytes > 0)
      std::snprintf(line, sizeof line,
                    "  %-38s %10.1f   %9.1f KB   floor %8.1f   ratio %6.2f   (floor: %s)\n",
                    host::excerpt(f.name, 38).c_str(), f.seconds * unit.per_second, f.bytes / 1e3,
                    f.floor * unit.per_second, f.ratio(), f.floor_name.c_str());
    else if (f.floor > 0)
      std::snprintf(line, sizeof line, "  %-32s %10.3f   floor %10.3f   ratio %6.2f   (floor: %s)\n",
                    host::excerpt(f.name, 32).c_str(), f.seconds * unit.per_second, f.floor * unit.per_second,
                    f.ratio(), f.floor_name.c_str());
    else
      std::snprintf(line, sizeof line, "  %-32s %10.3f   (%s)\n", host::excerpt(f.name, 32).c_str(),
                    f.seconds * unit.per_second, f.floor_name.c_str());
    std::cout << line;
  }
}

// Leaves the outer object open after the figures array: print_json adds the viewer and screen keys
// and the closing brace.
void print_figures_json(const std::vector<Figure>& figures, const std::string& panel, int frames,
                        int modules) {
  std::cout << "{\"panel\": " << host::json_string(panel) << ", \"frames\": " << frames
            << ", \"modules\": " << modules
            << ", \"machine\": {\"cores\": " << std::thread::hardware_concurrency()
            << ", \"cpu\": " << host::json_string(machine_cpu()) << "}, \"figures\": [";
  for (size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    char numbers[200];
    std::snprintf(numbers, sizeof numbers, "\"seconds\": %.9g, \"floor_seconds\": %.9g, \"ratio\": %.4f",
                  f.seconds, f.floor, f.ratio());
    std::cout << (i ? ", " : "") << "{\"group\": " << host::json_string(f.group)
              << ", \"name\": " << host::json_string(f.name) << ", " << numbers
              << ", \"floor\": " << host::json_string(f.floor_name);
    // The key is present only for figures that make bytes; the cast drops any fraction.
    if (f.bytes > 0) std::cout << ", \"bytes\": " << static_cast<uint64_t>(f.bytes);
    std::cout << "}";
  }
  std::cout << "]";
}

// Six significant digits, so 1234567.8 becomes 1.23457e+06, which JSON accepts as a number.
std::string number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// A number, or null where there is none (0).
std::string json_or_null(double value) { return value > 0 ? number(value) : "null"; }

// Continues the object that print_json has open, hence the leading comma. The closing brace
// written here ends only the "screen" object.
void print_screen_json(const ScreenFigures& s) {
  std::cout << ", \"screen\": {\"skipped\": " << (s.skipped.empty() ? "null" : host::json_string(s.skipped))
            << ", \"rate\": " << ScreenFigures::kRate << ", \"seconds\": " << json_or_null(s.seconds)
            << ", \"figures\": [";
  for (size_t i = 0; i < s.figures.size(); ++i) {
    const ScreenFigure& f = s.figures[i];
    // A width of 0 marks a figure that belongs to no page size, such as the server with no page
    // open.
    const std::string screen =
        f.width ? "[" + std::to_string(f.width) + ", " + std::to_string(f.height) + "]" : "null";
    // Whether there is a floor is told by its name, not its value. A floor measured as 0, as for
    // an idle blank page, is written as 0 with a null ratio; without a name both are null.
    std::cout << (i ? ", " : "") << "{\"name\": " << host::json_string(f.name) << ", \"screen\": " << screen
              << ", \"unit\": " << host::json_string(f.unit) << ", \"value\": " << number(f.value)
              << ", \"target\": " << json_or_null(f.target)
              << ", \"target_ratio\": " << (f.target > 0 ? number(f.value / f.target) : "null")
              << ", \"floor\": " << (f.floor_name.empty() ? "null" : number(f.floor))
              << ", \"ratio\": " << (f.floor > 0 ? number(f.value / f.floor) : "null")
              << ", \"floor_name\": " << host::json_string(f.floor_name) << "}";
  }
  std::cout << "]}";
}

void print_screen_text(const ScreenFigures& s) {
  std::cout << "\nscreen end to end (panel serve at " << ScreenFigures::kRate
            << " updates a second, the default flight from its lift-off, one page in headless Chromium)\n";
  if (!s.skipped.empty()) {
    std::cout << "  skipped: " << s.skipped << "\n";
    return;
  }
  for (const ScreenFigure& f : s.figures) {
    // Rates in MB (10^6 bytes) a second, shares of a core as they are.
    const bool bytes = f.unit != "cores";
    const double scale = bytes ? 1e-6 : 1;
    char name[80], target[60] = "", floor[200] = "";
    if (f.width)
      std::snprintf(name, sizeof name, "%d x %d, %s", f.width, f.height, f.name.c_str());
    else
      std::snprintf(name, sizeof name, "%s", f.name.c_str());
    // The text comes to 30 characters at these widths, matching the %-30s below, so the floor
    // column stays aligned when a figure has no target.
    if (f.target > 0)
      std::snprintf(target, sizeof target, "target %8.3f   ratio %6.2f", f.target * scale,
                    f.value / f.target);
    if (!f.floor_name.empty()) {
      // The dash stands in a field of six, as wide as the %6.2f that replaces it when the floor is
      // above 0.
      char ratio[20] = "     -";
      if (f.floor > 0) std::snprintf(ratio, sizeof ratio, "%6.2f", f.value / f.floor);
      std::snprintf(floor, sizeof floor, "   floor %8.4f   ratio %s   (floor: %s)", f.floor * scale, ratio,
                    f.floor_name.c_str());
    }
    char line[500];
    std::snprintf(line, sizeof line, "  %-40s %8.4f %-5s   %-30s%s", name, f.value * scale,
                  bytes ? "MB/s" : "cores", target, floor);
    std::string text = line;
    // The padded target column leaves trailing blanks when no floor follows; they are cut before
    // the newline is added.
    text.erase(text.find_last_not_of(' ') + 1);
    std::cout << text << "\n";
  }
  char over[80];
  std::snprintf(over, sizeof over, "  (each over %.1f s)\n", s.seconds);
  std::cout << over;
}

}  // namespace

// print_figures_json has to come first, as it opens the object the rest is added to. Viewer
// entries need r.copy filled in, since each frame time is divided by it. The only newline comes
// after the last brace, which keeps the report on one line.
void print_json(const BenchReport& r) {
  print_figures_json(r.figures, r.panel_file, r.frames, static_cast<int>(r.modules));
  std::cout << ", \"viewer\": [";
  for (size_t i = 0; i < r.viewers.size(); ++i) {
    const ViewerFigures& v = r.viewers[i];
    char numbers[500];
    std::snprintf(numbers, sizeof numbers,
                  "{\"screen\": [%d, %d], \"scale\": %.6g, \"rate\": %.0f, \"frame_seconds\": %.9g, "
                  "\"floor_seconds\": %.9g, \"frame_ratio\": %.4f, \"fps\": %.3f, \"cpu_share\": %.4f, "
                  "\"cpu_target\": %.2f, \"bytes_per_second\": %.0f, \"seconds\": %.3f}",
                  v.screen.width, v.screen.height, v.scale, ViewerFigures::kRate, v.frame_seconds,
                  r.copy.seconds, v.frame_seconds / r.copy.seconds, v.fps, v.cpu_share, v.screen.cpu_target,
                  v.bytes_per_second, v.seconds);
    std::cout << (i ? ", " : "") << numbers;
  }
  std::cout << "]";
  // The "screen" key is left out when the screen was not asked for; a run that was skipped still
  // has the key, with its reason.
  if (r.screen) print_screen_json(*r.screen);
  std::cout << "}\n";
}

void print_text(const BenchReport& r) {
  std::ostringstream header;
  header << "panel bench: " << r.modules << " gauges of " << r.panel_file << ", " << r.frames
         << " frames, on " << std::thread::hardware_concurrency() << " cores of " << machine_cpu() << "\n";
  print_figures(r.figures, header.str());
  for (const ViewerFigures& v : r.viewers) {
    char screen[80];
    // A width of 0 stands for the panel at its own size, so no scale is shown.
    if (v.screen.width == 0)
      std::snprintf(screen, sizeof screen, "the panel at its own size");
    else
      std::snprintf(screen, sizeof screen, "a %d x %d screen, drawn at %.3f", v.screen.width, v.screen.height,
                    v.scale);
    char lines[800];
    // The two target ratios read in opposite directions: for frames received 1.00 means the full
    // rate was kept, while for CPU a value below 1.00 is within the target.
    std::snprintf(
        lines, sizeof lines,
        "\nviewer on %s (default flight at %.0f updates a second, one event stream on loopback)\n"
        "  producing one frame              %10.3f ms   floor %10.3f   ratio %6.2f   (floor: %s)\n"
        "  frames a second received         %10.1f      target %9.0f   ratio %6.2f\n"
        "  CPU used, in cores               %10.3f      target %9.2f   ratio %6.2f   (over %.1f s)\n"
        "  bytes a second received          %10.0f\n",
        screen, ViewerFigures::kRate, v.frame_seconds * 1e3, r.copy.seconds * 1e3,
        v.frame_seconds / r.copy.seconds, r.copy.name.c_str(), v.fps, ViewerFigures::kRate,
        v.fps / ViewerFigures::kRate, v.cpu_share, v.screen.cpu_target, v.cpu_share / v.screen.cpu_target,
        v.seconds, v.bytes_per_second);
    std::cout << lines;
  }
  if (r.screen) print_screen_text(*r.screen);
}

}  // namespace cli
