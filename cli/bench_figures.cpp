// The floors of `panel bench`'s formatting and logic figures.
#include "cli/bench_figures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "cli/median.h"
#include "framework/values.h"
#include "host/core/element_kind.h"
#include "host/core/module_file.h"

namespace cli {
namespace {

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

// The snprintf call that prints `text` (SnprintfCall).
SnprintfCall snprintf_call_for(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  SnprintfCall call;
  auto literal = [](const std::string& s) {
    std::string out;
    for (char c : s) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
  };
  if (end == 0) {
    call.format = literal(text);
    return call;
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
  call.format = literal(text.substr(0, begin)) + "%" + (sign ? "+" : "") + (zero ? "0" : "") +
                std::to_string(number.size()) + "." + std::to_string(decimals) + "f" +
                literal(text.substr(end));
  call.value = std::strtod(number.c_str(), nullptr);
  call.has_number = true;
  return call;
}

}  // namespace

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

SnprintfCalls cycle_snprintf_calls(const host::Gauge& gauge) {
  SnprintfCalls t;
  for (const host::ElementState& state : gauge.elements) {
    if (!host::has_text(*state.element)) continue;
    t.calls.push_back(snprintf_call_for(state.text));
    t.sizes.push_back(std::max<size_t>(1, state.element->string.text_size));
  }
  return t;
}

double time_snprintf_calls(const SnprintfCalls& t) {
  char text[512];
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < t.calls.size(); ++i) {
    const SnprintfCall& call = t.calls[i];
    const size_t size = std::min(t.sizes[i], sizeof text);
    if (call.has_number)
      sink = sink + std::snprintf(text, size, call.format.c_str(), call.value);
    else
      sink = sink + std::snprintf(text, size, call.format.c_str(), 0.0);
  }
  return seconds_since(start);
}

}  // namespace cli
