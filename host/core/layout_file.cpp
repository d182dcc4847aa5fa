/*
 * Turns panel text into a Layout and loads the modules its windows place. read_layout fetches the
 * text within the size limit and hands it to parse_layout, which goes through it line by line,
 * remembering the current section and window, and stops at the first bad line with a LayoutError.
 * Titles and drawing order are settled only after the last line. load_windows then takes the
 * finished Layout, passes the module names to the Host and turns each failure into a line that
 * points back into the panel file.
 */
#include "host/core/layout_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "host/core/host.h"
#include "support/files/bounded_file.h"
#include "support/text/excerpt.h"

namespace host {
namespace {

// Text that is all whitespace comes back empty, as b runs up to e. The casts here and in lower
// matter: isspace and tolower are undefined for a negative char, which a UTF-8 byte can be.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(trim(part));
  // getline yields nothing after a final separator, so the empty last part is added by hand:
  // "A,1," gives three parts, not two, and the callers' count checks see it. An empty string gives
  // no parts.
  if (!s.empty() && s.back() == sep) parts.push_back("");
  return parts;
}

// Takes an optional sign and digits, nothing else, and leaves *out untouched on failure. Callers
// rely on it to refuse an empty part.
bool parse_int(const std::string& s, int* out) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so v stays far below overflow however long the text is: 1000000
    // passes, 1000001 fails. The limit holds for negative numbers too.
    if (v > 1000000) return false;
  }
  *out = static_cast<int>(s[0] == '-' ? -v : v);
  return true;
}

// Whichever mark comes first cuts the line. There is no quoting, so a title or other value cannot
// hold ';' or "//".
std::string strip_comment(const std::string& line) {
  size_t cut = line.size();
  const size_t semi = line.find(';');
  const size_t slashes = line.find("//");
  if (semi != std::string::npos) cut = std::min(cut, semi);
  if (slashes != std::string::npos) cut = std::min(cut, slashes);
  return line.substr(0, cut);
}

// Keys a panel file may carry that do not change what is drawn.
bool ignored_key(const std::string& key) {
  static const char* keys[] = {"ident",       "position", "visible",          "file",
                               "file_1024",   "zorder",   "no_luminous",      "window_pos",
                               "window_size", "type",     "render_3d_window", "nomenu",
                               "sizeable"};
  for (const char* k : keys) {
    // An exact match against lower-case names; parse_layout has lowered the key already.
    if (key == k) return true;
  }
  return false;
}

}  // namespace

Layout parse_layout(const std::string& text, const std::string& file_name) {
  Layout layout;
  layout.file = file_name;
  std::map<std::string, std::string> titles;  // lower-case section -> title
  std::set<std::string> sections;             // the windows' sections, lower-case
  std::map<int, int> numbers;                 // the current window's gaugeNN -> line
  std::istringstream in(text);
  std::string raw;
  int line_number = 0;
  std::string section;  // lower-case
  PanelWindow* window = nullptr;
  // Captures line_number by reference, so each message names the line being read when it is
  // thrown.
  auto fail = [&](const std::string& why) {
    return LayoutError(file_name + ":" + std::to_string(line_number) + ": " + why);
  };
  while (std::getline(in, raw)) {
    ++line_number;
    // A UTF-8 byte order mark would otherwise sit before the first '[' and hide the section
    // header.
    if (line_number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw = raw.substr(3);
    const std::string line = trim(strip_comment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') throw fail("section header without ']': " + excerpt(line));
      // The line has at least two characters here: a lone "[" fails the test for ']' above, so
      // size() - 2 cannot wrap around.
      const std::string name = trim(line.substr(1, line.size() - 2));
      section = lower(name);
      // Cleared at every header, so that keys of a section that is no window are not added to the
      // window before it.
      window = nullptr;
      if (section == "window titles") continue;
      if (section.rfind("window", 0) == 0 && section.size() > 6 &&
          std::all_of(section.begin() + 6, section.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Compared as lower-case text: [Window00] and [WINDOW00] clash, while [Window0] and
        // [Window00] are two windows.
        if (!sections.insert(section).second) throw fail("section [" + excerpt(name) + "] appears twice");
        layout.windows.push_back(PanelWindow{.section = name, .title = name});
        // Points into the vector, which may move its items when it grows. That is sound because
        // the pointer is taken anew after each push_back.
        window = &layout.windows.back();
        // Gauge numbers need to be unique within one window only.
        numbers.clear();
        continue;
      }
      // Other sections (views, colours, sounds ...) are not ours to draw.
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) throw fail("expected key=value, got \"" + excerpt(line) + "\"");
    const std::string key = lower(trim(line.substr(0, eq)));
    const std::string value = trim(line.substr(eq + 1));
    if (section == "window titles") {
      // Kept aside because the titles may stand before or after the windows they name. A title
      // given twice takes the later value.
      titles[key] = value;
      continue;
    }
    if (!window) continue;  // a section that is not a window
    if (key == "size_mm" || key == "size") {
      const auto parts = split(value, ',');
      int w = 0, h = 0;
      if (parts.size() != 2 || !parse_int(parts[0], &w) || !parse_int(parts[1], &h) || w <= 0 || h <= 0)
        throw fail(key + " needs a width and a height in pixels, got \"" + excerpt(value) + "\"");
      window->width = w;
      window->height = h;
    } else if (key == "background_color") {
      const auto parts = split(value, ',');
      int rgb[3];
      bool ok = parts.size() == 3;
      // Stops at the first bad part, and the window's colour is written only when all three are
      // good.
      for (size_t i = 0; ok && i < 3; ++i) ok = parse_int(parts[i], &rgb[i]) && rgb[i] >= 0 && rgb[i] <= 255;
      if (!ok) throw fail("background_color needs r,g,b from 0 to 255, got \"" + excerpt(value) + "\"");
      std::copy(rgb, rgb + 3, window->background);
    } else if (key.rfind("gauge", 0) == 0) {
      int number = 0;
      if (!parse_int(key.substr(5), &number) || number < 0 || key.size() == 5)
        throw fail("gauge key must be gaugeNN, got \"" + excerpt(key) + "\"");
      const auto parts = split(value, ',');
      if (parts.size() != 3 && parts.size() != 5)
        throw fail("expected " + excerpt(key, 40) + "=Module, x, y[, w, h], got \"" + excerpt(value) + "\"");
      Placement p;
      p.number = number;
      p.line = line_number;
      // "Veltrix_Attitude!Veltrix_Attitude" is cut at the '!'. Without one, find returns npos and
      // substr keeps the whole part.
      p.module = parts[0].substr(0, parts[0].find('!'));
      if (!is_module_name(p.module)) throw fail("bad module name \"" + excerpt(parts[0]) + "\"");
      if (!parse_int(parts[1], &p.x) || !parse_int(parts[2], &p.y))
        throw fail("gauge position must be whole pixels, got \"" + excerpt(parts[1], 20) + ", " +
                   excerpt(parts[2], 20) + "\"");
      // With three parts the width and height stay 0, which means the gauge's own size; a written
      // size must therefore be above 0.
      if (parts.size() == 5 && (!parse_int(parts[3], &p.width) || !parse_int(parts[4], &p.height) ||
                                p.width <= 0 || p.height <= 0))
        throw fail("gauge size must be positive whole pixels, got \"" + excerpt(parts[3], 20) + ", " +
                   excerpt(parts[4], 20) + "\"");
      // Keyed by the number, not the text, so gauge1 and gauge01 clash. emplace keeps the existing
      // entry, so other->second is the line of the first one.
      if (const auto [other, added] = numbers.emplace(number, line_number); !added)
        throw fail(key + " is given twice (also on line " + std::to_string(other->second) + ")");
      window->gauges.push_back(p);
    } else if (!ignored_key(key)) {
      throw fail("unknown key \"" + excerpt(key) + "\" in [" + excerpt(window->section, 40) + "]");
    }
  }
  for (PanelWindow& w : layout.windows) {
    auto title = titles.find(lower(w.section));
    if (title != titles.end()) w.title = title->second;
    // The file may list gauges in any order; sorting by number makes gauge2 draw before gauge10.
    std::stable_sort(w.gauges.begin(), w.gauges.end(),
                     [](const Placement& a, const Placement& b) { return a.number < b.number; });
  }
  if (layout.windows.empty()) throw LayoutError(file_name + ": no [WindowNN] section");
  return layout;
}

std::map<std::string, std::string> load_windows(Host& host, const Layout& layout,
                                                std::span<const PanelWindow> windows,
                                                std::vector<std::string>* problems) {
  std::vector<std::string> modules;
  std::map<std::string, int> first_line;
  for (const PanelWindow& window : windows) {
    for (const Placement& p : window.gauges) {
      modules.push_back(p.module);
      // emplace does not overwrite, so a module placed several times keeps the line of its first
      // placement. The repeats in `modules` are dropped by load_each.
      first_line.emplace(p.module, p.line);
    }
  }
  std::map<std::string, std::string> left_out;
  // Modules the host holds already are skipped by load_each and give no failure, so they are
  // absent from the result.
  for (Host::LoadFailure& failure : host.load_each(modules)) {
    problems->push_back(layout.file + ":" + std::to_string(first_line[failure.module]) + ": " +
                        failure.module + " left out: " + failure.error);
    // Moves the error text away, so this must come after the message above has used it.
    left_out[failure.module] = std::move(failure.error);
  }
  return left_out;
}

void load_window(Host& host, const Layout& layout, const PanelWindow& window,
                 std::vector<std::string>* problems) {
  // The map of reasons is dropped; the caller learns of failures through `problems` alone.
  load_windows(host, layout, std::span(&window, 1), problems);
}

Layout read_layout(const std::string& path) {
  std::string text, why;
  if (!read_bounded_file(path, kLayoutFileLimit, &text, &why))
    throw LayoutError(path + ": cannot read the panel file (" + why + ")");
  return parse_layout(text, path);
}

}  // namespace host
