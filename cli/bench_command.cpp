// `panel bench`: how long the per-frame work of the panel takes, each figure
// beside a floor measured in the same run on the same machine, and the ratio
// of the two (the machines are shared and their speed varies; the ratios
// hold still far better than the times).
//
//   panel bench [--panel FILE] [--frames N] [--json]
//
// Every figure is the median over N frames (default 200) of the built-in
// default flight from its lift-off on:
//   formatting  gauge::format against the C library's snprintf, per readout
//               format found in the built modules' files, on the same values;
//   logic       one cycle of every gauge of the panel (services and every
//               element callback, no drawing), and per module, against
//               snprintf formatting each of the cycle's texts once;
//   drawing     a full redraw of the panel at native size, a typical frame of
//               the flight (attitude, tapes and numbers moving), and each
//               gauge drawn alone, against copying the panel's frame buffer;
//   viewer      producing one frame of the live session, against the same
//               copy; then the frames a second a loopback event stream gets
//               at 30 updates a second, and the CPU used (bench_viewer.cpp):
//               at the panel's own size and for a page that fills a
//               1920 x 1080 and a 3840 x 2160 screen.
// Timings never gate a test; `.ci/run` only checks that the command runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_viewer.h"
#include "commands.h"
#include "element_kind.h"
#include "excerpt.h"
#include "flight.h"
#include "host.h"
#include "json_text.h"
#include "layout.h"
#include "median.h"
#include "module_file.h"
#include "options.h"
#include "panel_frame.h"
#include "render.h"
#include "token_table.h"
#include "values.h"

namespace cli {
namespace {

constexpr const char* kUsage = "usage: panel bench [--panel FILE] [--frames N] [--json]";

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One figure: what is measured, its median and the floor's, in seconds.
struct Figure {
  std::string group;
  std::string name;
  double seconds = 0;
  double floor = 0;
  std::string floor_name;
  double ratio() const { return floor > 0 ? seconds / floor : 0; }
};

// --- The readout formats of the built modules -------------------------------

// A text that holds exactly one conversion the gauges use (%f, %d or %i with
// flags, width and precision), and nothing else but literal characters.
bool is_readout_format(const std::string& text) {
  size_t conversions = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '%') continue;
    size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    while (j < text.size() && std::strchr("-+ 0#", text[j]) != nullptr) ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j < text.size() && text[j] == '.') {
      ++j;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    }
    if (j >= text.size() || std::strchr("fdi", text[j]) == nullptr) return false;
    ++conversions;
    i = j;
  }
  return conversions == 1;
}

// The readout formats found in the modules' files: the texts in their
// read-only data that the modules hand to their formatter, as built.
std::vector<std::string> readout_formats(host::Host& host) {
  std::set<std::string> found;
  for (const auto& gauge : host.gauges()) {
    const std::string bytes = host::section_bytes(gauge->path, ".rodata");
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
      if (i < bytes.size() && bytes[i] != '\0') continue;
      const std::string text(bytes.substr(start, i - start));
      start = i + 1;
      if (text.size() < 2 || text.size() > 200 || !is_readout_format(text)) continue;
      found.insert(text);
    }
  }
  return {found.begin(), found.end()};
}

// Values of every magnitude a readout shows, in single precision as the
// gauges convert them, deterministic from run to run.
std::vector<double> readout_values() {
  std::vector<double> values;
  uint64_t state = 20261222;
  for (int i = 0; i < 64; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    const double magnitude = std::pow(10.0, -1.0 + 5.0 * unit);                 // 0.1 to 10000
    values.push_back(static_cast<float>((i % 5 == 0 ? -1 : 1) * magnitude));
  }
  return values;
}

volatile size_t sink;  // keeps the formatting from being optimised away

// A caption: a word, a long run of spaces and the value's conversion, so
// that only the word falls in the box.
bool is_caption(const std::string& format) { return format.find("     ") != std::string::npos; }

// The median time of one format call for `formats` in turn, ours and the C
// library's, over `values`.
Figure time_formats(const std::vector<std::string>& formats, const std::string& name, int frames) {
  const std::vector<double> values = readout_values();
  std::vector<double> ours, theirs;
  char text[256];
  const double calls = static_cast<double>(values.size() * formats.size());
  for (int frame = 0; frame < frames; ++frame) {
    Clock::time_point start = Clock::now();
    for (const std::string& format : formats) {
      for (double v : values) sink = sink + gauge::format(text, sizeof text, format.c_str(), v);
    }
    ours.push_back(seconds_since(start) / calls);
    start = Clock::now();
    for (const std::string& format : formats) {
      // The same text for both; gauge::format takes the value as a double
      // whatever the conversion, snprintf an int for %d and %i.
      const bool integer = format.find_first_of("di", format.find('%')) != std::string::npos;
      for (double v : values) {
        if (integer)
          sink = sink + std::snprintf(text, sizeof text, format.c_str(), gauge::whole(v));
        else
          sink = sink + std::snprintf(text, sizeof text, format.c_str(), v);
      }
    }
    theirs.push_back(seconds_since(start) / calls);
  }
  return {"formatting", name, median(ours), median(theirs), "snprintf"};
}

// Each readout format on its own; the captions, many and alike, together.
std::vector<Figure> time_formatting(const std::vector<std::string>& formats, int frames) {
  std::vector<Figure> figures;
  std::vector<std::string> captions;
  for (const std::string& format : formats) {
    if (is_caption(format)) {
      captions.push_back(format);
      continue;
    }
    figures.push_back(time_formats({format}, "\"" + format + "\"", frames));
  }
  if (!captions.empty())
    figures.push_back(
        time_formats(captions, "the " + std::to_string(captions.size()) + " caption formats", frames));
  return figures;
}

// --- The cycle's texts formatted with snprintf ------------------------------

// A format and value for snprintf that print `text` as it stands: its last
// number becomes a %f conversion of the same width, zero padding, sign and
// decimals; the rest is copied literally.
struct Twin {
  std::string format;
  double value = 0;
  bool has_number = false;
};

Twin snprintf_twin(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  Twin twin;
  auto literal = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  };
  if (end == 0) {
    twin.format = literal(text);
    return twin;
  }
  size_t begin = end;
  while (begin > 0 && (std::isdigit(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '.'))
    --begin;
  if (begin > 0 && (text[begin - 1] == '-' || text[begin - 1] == '+')) --begin;
  const std::string number = text.substr(begin, end - begin);
  const size_t point = number.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
  const bool sign = number[0] == '+';
  const size_t first_digit = (number[0] == '-' || sign) ? 1 : 0;
  const bool zero =
      number.size() > first_digit + 1 && number[first_digit] == '0' && number[first_digit + 1] != '.';
  twin.format = literal(text.substr(0, begin)) + "%" + (sign ? "+" : "") + (zero ? "0" : "") +
                std::to_string(number.size()) + "." + std::to_string(decimals) + "f" +
                literal(text.substr(end));
  twin.value = std::strtod(number.c_str(), nullptr);
  twin.has_number = true;
  return twin;
}

struct Twins {
  std::vector<Twin> twins;
  std::vector<size_t> sizes;  // the buffer each text is formatted into
};

Twins cycle_twins(const host::Gauge& gauge) {
  Twins t;
  for (const host::ElementState& state : gauge.elements) {
    if (!host::has_text(*state.element)) continue;
    t.twins.push_back(snprintf_twin(state.text));
    t.sizes.push_back(std::max<size_t>(1, state.element->string.text_size));
  }
  return t;
}

double time_twins(const Twins& t) {
  char text[512];
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < t.twins.size(); ++i) {
    const Twin& twin = t.twins[i];
    const size_t size = std::min(t.sizes[i], sizeof text);
    if (twin.has_number)
      sink = sink + std::snprintf(text, size, twin.format.c_str(), twin.value);
    else
      sink = sink + std::snprintf(text, size, twin.format.c_str(), 0.0);
  }
  return seconds_since(start);
}

// --- The flight ---------------------------------------------------------------

// The built-in default flight at the viewer's default update rate, from the
// lift-off on (the climb, the autopilot coming on, the cruise), where the
// attitude, the tapes and the numbers move at every update.
constexpr double kUpdatesPerSecond = 18;
constexpr double kFlightStart = kViewerFlightStart;

class Flying {
 public:
  explicit Flying(host::Host& host) : host_(host), player_(host::flight::default_flight()) {
    player_.restart(host_);
    player_.advance(host_, kFlightStart);
    again();
  }
  // The state of the next update.
  void next() {
    player_.advance(host_, 1 / kUpdatesPerSecond);
    again();
  }
  // The state of this update once more, with the avionics and navigation
  // power on as the viewer has them.
  void again() {
    player_.write(host_);
    host_.set_token(host::token::kAvionicsPower, 1);
    host_.set_token(host::token::kNavigationPower, 1);
  }

 private:
  host::Host& host_;
  host::flight::Player player_;
};

// --- The command ----------------------------------------------------------------

std::string machine_cpu() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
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
Unit unit_of(const std::string& group) {
  if (group == "formatting") return {"ns", 1e9};
  if (group == "logic") return {"us", 1e6};
  return {"ms", 1e3};
}

void print_text(const std::vector<Figure>& figures, const std::string& header) {
  std::cout << header;
  std::string group;
  for (const Figure& f : figures) {
    const Unit unit = unit_of(f.group);
    if (f.group != group) {
      group = f.group;
      std::cout << "\n" << group << " (" << unit.name << ", median)\n";
    }
    char line[400];
    if (f.floor > 0)
      std::snprintf(line, sizeof line, "  %-32s %10.3f   floor %10.3f   ratio %6.2f   (floor: %s)\n",
                    host::excerpt(f.name, 32).c_str(), f.seconds * unit.per_second, f.floor * unit.per_second,
                    f.ratio(), f.floor_name.c_str());
    else
      std::snprintf(line, sizeof line, "  %-32s %10.3f   (%s)\n", host::excerpt(f.name, 32).c_str(),
                    f.seconds * unit.per_second, f.floor_name.c_str());
    std::cout << line;
  }
}

void print_json(const std::vector<Figure>& figures, const std::string& panel, int frames, int modules) {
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
              << ", \"floor\": " << host::json_string(f.floor_name) << "}";
  }
  std::cout << "]";
}

}  // namespace

int bench_command(const Invocation& invocation) {
  std::string panel_file, frames_text = "200";
  bool json = false;
  read_options(invocation.args,
               {{"--panel", &panel_file}, {"--frames", &frames_text}, {"--json", nullptr, &json}}, kUsage);
  const int frames = whole_number(frames_text, "--frames", 1, 100000);
  if (panel_file.empty()) panel_file = default_panel(invocation);
  const host::Layout layout = host::read_layout(panel_file);
  if (layout.windows.empty()) throw std::runtime_error(panel_file + ": the panel has no window");
  const host::PanelWindow& window = layout.windows.front();

  // The panel's own host, gone before the viewer's loads the same modules
  // (one copy of a module file per process: two live hosts would share it).
  std::optional<host::Host> panel_host;
  panel_host.emplace(host::HostOptions{.gauges_dir = invocation.gauges_dir});
  host::Host& host = *panel_host;
  std::vector<std::string> problems;
  host::load_window(host, layout, window, &problems);
  for (const std::string& line : problems) std::cerr << "panel: " << line << "\n";
  if (host.gauges().empty())
    throw std::runtime_error(panel_file + ": none of the panel's modules could be loaded");
  Flying flying(host);
  host.start();
  host.cycle(2);  // the first draw's reset is followed by a fresh update

  std::vector<Figure> figures = time_formatting(readout_formats(host), frames);

  // Logic: the whole cycle and each module's part, at every frame of the
  // flight; the floor formats the texts that frame's cycle left.
  const size_t count = host.gauges().size();
  std::vector<std::vector<double>> per_gauge(count), per_gauge_floor(count);
  std::vector<double> whole, whole_floor;
  for (int frame = 0; frame < frames; ++frame) {
    flying.next();
    Clock::time_point start = Clock::now();
    host.cycle();
    whole.push_back(seconds_since(start));
    double floor = 0;
    for (size_t g = 0; g < count; ++g) {
      host::Gauge& gauge = *host.gauges()[g];
      const double f = time_twins(cycle_twins(gauge));
      per_gauge_floor[g].push_back(f);
      floor += f;
    }
    whole_floor.push_back(floor);
    flying.again();
    for (size_t g = 0; g < count; ++g) {
      host::Gauge& gauge = *host.gauges()[g];
      start = Clock::now();
      host.cycle_gauge(gauge);
      per_gauge[g].push_back(seconds_since(start));
    }
  }
  size_t strings = 0;
  for (const auto& gauge : host.gauges()) strings += cycle_twins(*gauge).twins.size();
  const std::string logic_floor = "snprintf of the cycle's " + std::to_string(strings) + " texts";
  figures.push_back({"logic", "cycle of all " + std::to_string(count) + " gauges", median(whole),
                     median(whole_floor), logic_floor});
  for (size_t g = 0; g < count; ++g) {
    const size_t texts = cycle_twins(*host.gauges()[g]).twins.size();
    figures.push_back({"logic", host.gauges()[g]->name, median(per_gauge[g]),
                       texts ? median(per_gauge_floor[g]) : 0,
                       texts ? "snprintf of its " + std::to_string(texts) + " texts" : "no texts"});
  }

  // Drawing: the panel's frame buffer copied once is the floor.
  host::Renderer renderer;
  std::vector<std::string> drawing_problems;
  host::PanelFrame frame(renderer, host, window, layout.file, &drawing_problems);
  for (const std::string& line : drawing_problems) std::cerr << "panel: " << line << "\n";
  frame.update(true);
  cairo_surface_t* panel = frame.surface();
  const int width = cairo_image_surface_get_width(panel), height = cairo_image_surface_get_height(panel);
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(panel)) * height;
  std::vector<unsigned char> copy(bytes);
  // Both redraws follow the flight: a full redraw draws every gauge again
  // after an update, with what the renderer keeps from frame to frame (the
  // bitmaps, the prepared gauges, the texts that did not change); a typical
  // frame draws each gauge again only where that update changed it.
  std::vector<double> copies, full, typical;
  for (int f = 0; f < frames; ++f) {
    Clock::time_point start = Clock::now();
    std::memcpy(copy.data(), cairo_image_surface_get_data(panel), bytes);
    copies.push_back(seconds_since(start));
    sink = sink + copy[static_cast<size_t>(f) % bytes];
    flying.next();
    host.cycle();
    start = Clock::now();
    frame.update(true);
    full.push_back(seconds_since(start));
  }
  for (int f = 0; f < frames; ++f) {
    flying.next();
    host.cycle();
    const Clock::time_point start = Clock::now();
    frame.update();
    typical.push_back(seconds_since(start));
  }
  const double copy_floor = median(copies);
  const std::string copy_name =
      "copy of the " + std::to_string(width) + "x" + std::to_string(height) + " frame";
  figures.push_back({"drawing", "full redraw of the panel", median(full), copy_floor, copy_name});
  figures.push_back({"drawing", "typical frame of the flight", median(typical), copy_floor, copy_name});
  for (const auto& gauge : host.gauges()) {
    const Size own = renderer.background_size(*gauge);
    if (own.width <= 0 || own.height <= 0) continue;
    cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, own.width, own.height);
    cairo_t* cr = cairo_create(alone);
    std::vector<double> samples;
    bool drawn = true;
    for (int f = 0; f < frames && drawn; ++f) {
      const Clock::time_point start = Clock::now();
      try {
        renderer.draw(cr, *gauge);
      } catch (const host::RenderError&) {
        drawn = false;  // reported above
      }
      samples.push_back(seconds_since(start));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(alone);
    if (drawn) figures.push_back({"drawing", gauge->name, median(samples), copy_floor, copy_name});
  }
  host.kill();
  panel_host.reset();

  std::vector<ViewerFigures> viewers;
  for (const ViewerScreen& screen : kViewerScreens)
    viewers.push_back(time_viewer(invocation.gauges_dir, layout, frames, screen));
  if (json) {
    print_json(figures, panel_file, frames, static_cast<int>(count));
    std::cout << ", \"viewer\": [";
    for (size_t i = 0; i < viewers.size(); ++i) {
      const ViewerFigures& v = viewers[i];
      char numbers[500];
      std::snprintf(numbers, sizeof numbers,
                    "{\"screen\": [%d, %d], \"scale\": %.6g, \"rate\": %.0f, \"frame_seconds\": %.9g, "
                    "\"floor_seconds\": %.9g, \"frame_ratio\": %.4f, \"fps\": %.3f, \"cpu_share\": %.4f, "
                    "\"cpu_target\": %.2f, \"seconds\": %.3f}",
                    v.screen.width, v.screen.height, v.scale, ViewerFigures::kRate, v.frame_seconds,
                    copy_floor, v.frame_seconds / copy_floor, v.fps, v.cpu_share, v.screen.cpu_target,
                    v.seconds);
      std::cout << (i ? ", " : "") << numbers;
    }
    std::cout << "]}\n";
  } else {
    std::ostringstream header;
    header << "panel bench: " << count << " gauges of " << panel_file << ", " << frames << " frames, on "
           << std::thread::hardware_concurrency() << " cores of " << machine_cpu() << "\n";
    print_text(figures, header.str());
    for (const ViewerFigures& v : viewers) {
      char screen[80];
      if (v.screen.width == 0)
        std::snprintf(screen, sizeof screen, "the panel at its own size");
      else
        std::snprintf(screen, sizeof screen, "a %d x %d screen, drawn at %.3f", v.screen.width,
                      v.screen.height, v.scale);
      char lines[800];
      std::snprintf(
          lines, sizeof lines,
          "\nviewer on %s (default flight at %.0f updates a second, one event stream on loopback)\n"
          "  producing one frame              %10.3f ms   floor %10.3f   ratio %6.2f   (floor: %s)\n"
          "  frames a second received         %10.1f      target %9.0f   ratio %6.2f\n"
          "  CPU used, in cores               %10.3f      target %9.2f   ratio %6.2f   (over %.1f s)\n",
          screen, ViewerFigures::kRate, v.frame_seconds * 1e3, copy_floor * 1e3, v.frame_seconds / copy_floor,
          copy_name.c_str(), v.fps, ViewerFigures::kRate, v.fps / ViewerFigures::kRate, v.cpu_share,
          v.screen.cpu_target, v.cpu_share / v.screen.cpu_target, v.seconds);
      std::cout << lines;
    }
  }
  return 0;
}

}  // namespace cli
