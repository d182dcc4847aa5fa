// Panel layouts: which gauges a panel window shows and where, in the INI
// style simulator panel builders know:
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   size_mm=2160,1110            ; the window's size in pixels (also: size=)
//   background_color=20,21,23    ; optional: r,g,b behind the gauges
//   gauge00=Veltrix_Background, 380,206
//   gauge01=Veltrix_Attitude!Veltrix_Attitude, 534,248, 350,315
//
// Each gaugeNN line names a module ("Module" or "Module!Gauge"), the gauge's
// top left corner and optionally its drawn width and height (the gauge is
// scaled to them). Gauges draw in the order of their numbers, so a later one
// lies over an earlier one. ';' and '//' start comments.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// A layout that cannot be read; the message starts with "file:line: ".
struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Placement {
  int number = 0;      // NN of gaugeNN
  std::string module;  // module name
  int x = 0;
  int y = 0;
  int width = 0;  // 0: the gauge's own size
  int height = 0;
  int line = 0;  // where it was written
};

struct PanelWindow {
  std::string section;  // "Window00"
  std::string title;    // from [Window Titles], or the section name
  int width = 0;
  int height = 0;
  int background[3] = {0, 0, 0};
  std::vector<Placement> gauges;  // in drawing order
};

struct Layout {
  std::string file;
  std::vector<PanelWindow> windows;  // in file order
};

Layout parse_layout(const std::string& text, const std::string& file_name);
// A regular file or a stream of at most kLayoutFileLimit bytes (a panel of
// a thousand gauges takes some 40 KiB); LayoutError when unreadable.
constexpr uint64_t kLayoutFileLimit = uint64_t{4} << 20;
Layout read_layout(const std::string& path);

class Host;

// Loads the modules `windows` place, in their order, each once. A module
// that is not built or fails to load is left out and reported in `problems`
// as one line ("file:line: Module left out: reason", at its first
// placement); the rest load. Returns the reason by module left out.
std::map<std::string, std::string> load_windows(Host& host, const Layout& layout,
                                                std::span<const PanelWindow> windows,
                                                std::vector<std::string>* problems);
// The same for one window.
void load_window(Host& host, const Layout& layout, const PanelWindow& window,
                 std::vector<std::string>* problems);

}  // namespace host
